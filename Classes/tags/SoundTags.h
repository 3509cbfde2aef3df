#pragma once

namespace taliven::tags {

// Shared by the music and the sound-effect tags.
inline const char* const kCannotPlay =
    "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
inline const int kEaseInSine = 19;
inline const int kEaseOutSine = 20;
// Fades into silence stop short of it, and fade-ins start from it.
inline const int kQuietest = 1;

} // namespace taliven::tags
