#include "net/CUrl.h"

#include "base/MbCharLength.h"
#include "base/TextNumber.h"
#include "net/HttpText.h"

#include <cstdlib>

namespace taliven {

CUrl::CUrl(const std::string& text) : CFileName(text)
{
    separator = '/';
    const size_t mark = text.find("://");
    const size_t start = mark == std::string::npos ? 0 : mark + 3;
    size_t hostEnd;
    if (start > 0) {
        scheme = text.substr(0, start);
        hostEnd = text.find_first_of("/?#", start);
    } else {
        hostEnd = text.find('/');
        if (hostEnd == std::string::npos) {
            // This path is not normalised and keeps any query inside it: "a.html?x#y" becomes
            // "a.html?x" with an empty host.
            path = text.substr(0, text.find('#'));
            return;
        }
    }
    if (hostEnd == std::string::npos) {
        hostEnd = text.size();
    }
    host = text.substr(start, hostEnd - start);
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
        portText = host.substr(colon + 1);
        // Tells "host:" from "host": both leave portText empty, but only the second has a valid
        // port.
        portMarked = true;
        host.erase(colon);
    }
    std::string rest = text.substr(hostEnd);
    // The fragment goes first, so a "?" inside it is not taken for the query. The minimum covers a
    // missing "#", where erase would throw on npos.
    rest.erase(std::min(rest.find('#'), rest.size()));
    const size_t question = rest.find('?');
    if (question != std::string::npos) {
        query = rest.substr(question);
        rest.erase(question);
    }
    path = NormalizePath(rest.empty() ? "/" : rest);
}

CUrl::~CUrl() = default;

int CUrl::GetPort() const { return portText.empty() ? 0 : ParseLeadingInt(portText); }

bool CUrl::HasValidPort() const
{
    if (!portMarked) {
        return true;
    }
    // Five digits at most keep the number within int before the range check; 70000 passes here and
    // is refused below.
    if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int port = GetPort();
    return port >= 1 && port <= 65535;
}

bool CUrl::IsHttp() const
{
    if (scheme.empty()) {
        return true;
    }
    return http::EqualsIgnoringAsciiCase(scheme, "http://");
}

std::string CUrl::GetQuery(bool withoutMark) const
{
    // The empty check is needed because substr(1) throws on an empty string.
    return withoutMark && !query.empty() ? query.substr(1) : query;
}

std::string CUrl::GetRequestTarget() const { return path + query; }

std::string CUrl::NormalizePath(const std::string& text) const
{
    std::vector<std::string> segments;
    std::string segment;
    auto finish = [&segments](std::string& done) {
        if (done == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (done != ".") {
            segments.push_back(done);
        }
        done.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = MbCharLength(text.data() + i, text.size() - i, charsetKind);
        if (length == 1 && text[i] == '/') {
            finish(segment);
        } else {
            segment.append(text, i, length);
        }
        i += length;
    }
    // The last segment is still empty here when the text ended in "/" or was empty.
    const bool trailingSlash = segment.empty();
    if (!trailingSlash) {
        finish(segment);
    }
    std::string out;
    // A leading "/" survives as an empty first segment: "/a/./b/" gives "", "a" and "b", joined to
    // "/a/b" before the final "/" is added.
    JoinStrings(segments, out, "/");
    if (trailingSlash) {
        out += '/';
    }
    return out;
}

void JoinStrings(const std::vector<std::string>& strings, std::string& out, const std::string& separator)
{
    for (size_t i = 0; i < strings.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += strings[i];
    }
}

} // namespace taliven
