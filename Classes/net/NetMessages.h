#pragma once

namespace taliven::netmessages {

// The result text of a URL the engine does not request (UTF-8; shown in the game's character set).
inline constexpr const char* kNotHttp = "http以外のURLには対応していません（https等の暗号化通信は使えません）";

} // namespace taliven::netmessages
