#pragma once

// Command ids, shared by the accelerators, the menus and the control bar.
inline constexpr int IDM_ABOUT = 104;
inline constexpr int ID_OPEN = 32771;
inline constexpr int ID_EXIT = 32774;
inline constexpr int ID_FULLSCREEN = 32778;
inline constexpr int ID_LEAVE_FULLSCREEN = 32780;
inline constexpr int ID_PLAY = 32784;
inline constexpr int ID_PAUSE = 32785;
inline constexpr int ID_STOP = 32786;
inline constexpr int ID_CLOSE = 32790;
inline constexpr int ID_MUTE = 32806;
inline constexpr int ID_FORWARD = 32810;
inline constexpr int ID_PREVIOUS = 32815;
inline constexpr int ID_NEXT = 32816;
inline constexpr int ID_BACKWARD = 32817;
inline constexpr int ID_VOLUME_UP = 32820;
inline constexpr int ID_VOLUME_DOWN = 32821;
inline constexpr int ID_NEXT_AUDIO_TRACK = 32830;
inline constexpr int ID_NEXT_SUBTITLES = 32831;
// The items of the sound track and subtitle menus: one id for each position in the file's
// list, so many tracks are offered and no more. Subtitles start with Off.
inline constexpr int maxMenuTracks = 200;
inline constexpr int ID_AUDIO_TRACK_FIRST = 33000;
inline constexpr int ID_SUBTITLES_OFF = ID_AUDIO_TRACK_FIRST + maxMenuTracks;
inline constexpr int ID_SUBTITLES_FIRST = ID_SUBTITLES_OFF + 1;
inline constexpr int ID_SPEED_UP = 32840;
inline constexpr int ID_SPEED_DOWN = 32841;
inline constexpr int ID_SPEED_NORMAL = 32842;
// The items of the speed menu, one for each of the speed's steps from the slowest.
inline constexpr int ID_SPEED_STEP_FIRST = 33700;
inline constexpr int ID_NEXT_FRAME = 32845;
inline constexpr int ID_PREVIOUS_FRAME = 32846;
inline constexpr int ID_SNAPSHOT = 32847;
inline constexpr int ID_NEXT_CHAPTER = 32843;
inline constexpr int ID_PREVIOUS_CHAPTER = 32844;
// The items of the chapters menu: one id for each chapter from the first, so many are offered
// and no more.
inline constexpr int maxMenuChapters = 200;
inline constexpr int ID_CHAPTER_FIRST = 33800;

// Resource numbers.
inline constexpr int IDD_ABOUTBOX = 103;
inline constexpr int IDC_MAIN_ACCEL = 109;
inline constexpr int IDR_MAIN_MENU = 109;
inline constexpr int IDR_TRAY_MENU = 4;
inline constexpr int IDR_CONTEXT_MENU = 131;
inline constexpr int IDD_PLAYBAR = 134;
inline constexpr int IDC_ABOUT_TEXT = 1000;
inline constexpr int IDC_STATIC = -1;

// Controls of the control bar.
inline constexpr int IDC_OPEN = 1003;
inline constexpr int IDC_PLAY = 1004;
inline constexpr int IDC_PAUSE = 1005;
inline constexpr int IDC_PREV = 1006;
inline constexpr int IDC_MUTE = 1007;
inline constexpr int IDC_NEXT = 1008;
inline constexpr int IDC_TIME_BAR = 1009;
inline constexpr int IDC_VOLUME_BAR = 1010;
inline constexpr int IDC_STOP = 1011;
inline constexpr int IDC_FULLSCREEN = 1012;
inline constexpr int IDC_LEAVE_FULLSCREEN = 1013;
