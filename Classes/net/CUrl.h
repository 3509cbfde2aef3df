#pragma once

#include "base/CFileName.h"

#include <string>
#include <vector>

namespace taliven {

// A URL split into scheme, host, port, path and query; the path is kept normalised in the
// CFileName path with "/" as separator. With a scheme the host ends at "/", "?" or "#"; without
// one it ends at the first "/" (a text without "/" is all path). A fragment is dropped and an
// empty path is "/". Nothing is unescaped.
class CUrl : public CFileName {
public:
    explicit CUrl(const std::string& text);
    ~CUrl() override;

    const std::string& GetScheme() const { return scheme; }
    const std::string& GetHost() const { return host; }
    // The port digits read as a decimal number; 0 without any.
    int GetPort() const;
    // Without a port, or with 1 to 5 digits naming 1 to 65535.
    bool HasValidPort() const;
    // No scheme, or "http://" in any letter case: the only URLs the engine requests.
    bool IsHttp() const;
    std::string GetQuery(bool withoutMark) const;
    // The normalised path followed by the query (with its "?").
    std::string GetRequestTarget() const;

    // "." segments dropped, ".." removes the segment before it; a final "/" (or an empty path)
    // is kept. Shift_JIS trail bytes are never taken for "/".
    std::string NormalizePath(const std::string& text) const;

private:
    std::string scheme;
    std::string host;
    std::string portText;
    bool portMarked = false;  // a ":" followed the host
    std::string query;
};

// Appends the strings to out with the separator between them.
void JoinStrings(const std::vector<std::string>& strings, std::string& out, const std::string& separator);

} // namespace taliven
