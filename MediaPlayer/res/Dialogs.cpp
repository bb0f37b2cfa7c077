/*
 * Defines the About box and the control bar as constant dialog templates, each a list of controls
 * with id, kind, text and a position and size in dialog units. Both templates live in static
 * storage, so the references the two getters return stay valid for the whole run.
 */
#include "res/Dialogs.h"

#include "res/resource.h"

using platform::ControlKind;
using platform::DialogControl;

namespace {

// Both IDC_STATIC rows share the id -1, so neither can be told apart by id; IDC_ABOUT_TEXT starts
// empty and has its own id, which lets its text be set after creation.
constexpr DialogControl aboutControls[] = {
    {IDC_STATIC, ControlKind::IconStatic, "", 14, 14, 20, 20},
    {IDC_ABOUT_TEXT, ControlKind::Text, "", 42, 14, 114, 8},
    {IDC_STATIC, ControlKind::Text, "Copyright (C) 2026 Ostrela", 42, 26, 114, 8},
    {IDOK, ControlKind::DefPushButton, "OK", 113, 41, 50, 14},
};

// The box is 170 by 62 units, wide enough for the OK button, whose right edge sits at 113 + 50 =
// 163.
constexpr platform::DialogTemplate about{IDD_ABOUTBOX, "About", 170, 62, aboutControls};

// In z-order. The bar's layout gives every control its place and size; the two frames
// only mark where the sliders go.
constexpr DialogControl playBarControls[] = {
    {IDC_TIME_BAR, ControlKind::HiddenFrame, "", 0, 0, 8, 8},
    {IDC_OPEN, ControlKind::OwnerDrawButton, "O", 0, 0, 8, 8},
    {IDC_PLAY, ControlKind::OwnerDrawButton, "P", 0, 0, 8, 8},
    {IDC_PAUSE, ControlKind::OwnerDrawButton, "U", 0, 0, 8, 8},
    {IDC_PREV, ControlKind::OwnerDrawButton, "B", 0, 0, 8, 8},
    {IDC_NEXT, ControlKind::OwnerDrawButton, "F", 0, 0, 8, 8},
    {IDC_VOLUME_BAR, ControlKind::HiddenFrame, "", 0, 0, 8, 8},
    {IDC_MUTE, ControlKind::OwnerDrawButton, "M", 0, 0, 8, 8},
    {IDC_STOP, ControlKind::OwnerDrawButton, "S", 0, 0, 8, 8},
    {IDC_FULLSCREEN, ControlKind::OwnerDrawButton, "S1", 0, 0, 8, 8},
    {IDC_LEAVE_FULLSCREEN, ControlKind::OwnerDrawButton, "S2", 0, 0, 8, 8},
};

// 422 by 18 units is the bar's own size, and it has no caption.
constexpr platform::DialogTemplate playBar{IDD_PLAYBAR, "", 422, 18, playBarControls};

} // namespace

const platform::DialogTemplate& aboutTemplate() {
    return about;
}

const platform::DialogTemplate& playBarTemplate() {
    return playBar;
}
