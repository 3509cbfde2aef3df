#pragma once

// The messages the layer tags share (UTF-8 here; the log gets them in the game's character set).
namespace taliven::tags {

inline const char* const kFileNotFound = "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
inline const char* const kMaskNotFound = "%s(%d): [%s mask=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
inline const char* const kLayerNotFound = "%s(%d): [%s id=\"%s\"] 指定されたレイヤーが見つかりません。";

} // namespace taliven::tags
