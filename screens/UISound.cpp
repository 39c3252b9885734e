#include "screens/UISound.h"

#include "audio/SoundManager.h"

namespace sw {

void UISound::Play(ESound kind) {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->UIPlay(kind);
}

void UISound::StopBackground() {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->StopBg();
}

}  // namespace sw
