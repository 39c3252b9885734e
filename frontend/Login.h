// Controller of the login scene: logs in with the stored cookie as soon as the scene opens,
// then opens the lobby (accepted) or the registration scene (refused).
#pragma once

#include "net/Package.h"
#include "platform/core/Component.h"

namespace sw {

class Login : public Component {
public:
    void LoginRequest();
    void OnLogin(const Package& pkg);

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace sw
