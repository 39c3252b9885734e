// The kinds of message box. Only the kinds with a template show anything.
#pragma once

namespace sw {

enum class EMsgBoxType {
    Info = 1,       // msgBoxPrefab, a MsgBox
    Warning = 2,    // no template
    Error = 3,      // no template
    ResultBox = 4,  // resultBoxPrefab
    OKCancel = 5,   // okCancelBoxPrefab, a MsgOkCancelBox
};

}  // namespace sw
