/*
 * Answers the debug server's HTTP requests from the state of a running CTaliven. CHttpActor parses
 * a request and calls OnGet or OnPost; each first asks IsLocalRequest, then splits the path and
 * picks a route by its first segment. The reply is built as one string and sent without
 * keep-alive, so a connection ends after its answer. The actor and its factory hold only a
 * reference to the core, which must outlive them.
 */
#include "net/CDebugActor.h"

#include "base/MbCharLength.h"
#include "base/MbString.h"
#include "script/CTaliven.h"

#include <algorithm>
#include <vector>

namespace taliven {

namespace {

// Drops the leading slash before splitting, so "/var/x" is split as "var/x". The segments are used
// as they stand in the request; no percent-decoding is done here.
std::vector<std::string> Segments(const std::string& path)
{
    std::vector<std::string> segments;
    Split(path.size() > 1 ? path.c_str() + 1 : "", segments, "/");
    return segments;
}

// Bytes that need no escape are not copied one by one: they collect between run and i and are
// appended together when an escape or the end of the text is reached.
void AppendJsonString(std::string& out, std::string_view text, int charsetKind)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    const char* const base = text.data();
    const size_t size = text.size();
    size_t run = 0;  // start of the bytes copied as they stand
    size_t i = 0;
    while (i < size) {
        const unsigned char c = static_cast<unsigned char>(base[i]);
        if (c >= 0x80) {
            i += MbCharLength(base + i, size - i, charsetKind);  // a trail byte may equal "\" in Shift_JIS
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(base + run, i - run);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        // Both move past the escaped byte, which is already written in its escaped form.
        run = ++i;
    }
    out.append(base + run, size - run);
    out += '"';
}

// Accepts the bare name or the name with a colon and at least one digit. "localhost:80" passes;
// "localhost.example" and "localhost:" do not, so a longer name that merely begins the same way is
// refused.
bool IsLocalName(const std::string& host)
{
    const std::string lower = ToLowerMb(host);
    for (const char* name : {"127.0.0.1", "localhost"}) {
        const size_t size = std::char_traits<char>::length(name);
        if (lower.compare(0, size, name) != 0) {
            continue;
        }
        if (lower.size() == size) {
            return true;
        }
        if (lower[size] == ':' && lower.size() > size + 1 &&
            lower.find_first_not_of("0123456789", size + 1) == std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

CDebugActor::CDebugActor(net::SocketId socket, const std::string& peerAddress, CTaliven& core, uint16_t port)
    : CHttpActor(socket, peerAddress), core(core), port(port)
{
    SetCharset(core.charset == CharsetKind_Utf8 ? "UTF-8" : "Shift_JIS");
}

bool CDebugActor::IsLocalRequest() const
{
    const std::string* host = FindHeader("host");
    if (!host || !IsLocalName(*host)) {
        return false;  // a page reaching us through a rebound name
    }
    const std::string* origin = FindHeader("origin");
    if (!origin) {
        return true;  // curl and other tools send none
    }
    const std::string suffix = ":" + std::to_string(port);
    return *origin == "http://127.0.0.1" + suffix || *origin == "http://localhost" + suffix;
}

std::string CDebugActor::DumpVariables(const std::vector<std::pair<std::string_view, std::string_view>>& variables,
                                       int charsetKind)
{
    std::string out = "{";
    // A rough guess per variable to save reallocations; longer entries simply make the string
    // grow.
    out.reserve(variables.size() * 48);
    bool first = true;
    for (const auto& [name, value] : variables) {
        out += first ? "\n\t" : ",\n\t";
        first = false;
        AppendJsonString(out, name, charsetKind);
        out += ": ";
        AppendJsonString(out, value, charsetKind);
    }
    // With no variables the result is "{\n}\n", still a valid object.
    out += "\n}\n";
    return out;
}

std::string CDebugActor::Trace() const
{
    // The block at each position: the next to run, and for a saved position the block its
    // return goes on with. A position at the end of its file reads as the file's last block; one
    // in no loaded file as line 0.
    auto line = [this](const CTaliven::CCaret& caret) {
        int number = 0;
        auto found = core.scripts.find(caret.file);
        if (found != core.scripts.end() && !found->second.empty() && caret.index >= 0) {
            // Clamps to the last block: index 7 in a file of 5 blocks reads block 4. The test for
            // an empty file above keeps size() - 1 from wrapping.
            const size_t index = std::min(static_cast<size_t>(caret.index), found->second.size() - 1);
            number = found->second[index]->line;
        }
        return caret.file + "(" + IntToString(number) + "): \n";
    };
    std::string out = line(core.caret);
    for (const CTaliven::CCaret& saved : core.callStack) {
        out += line(saved);
    }
    return out;
}

void CDebugActor::OnGet(const std::string& requestPath)
{
    if (!IsLocalRequest()) {
        SendResponse("403 Forbidden", "forbidden\n", false);
        return;
    }
    const std::vector<std::string> segments = Segments(requestPath);
    std::string reply;
    if (!segments.empty() && segments[0] == "var") {
        // A path with no name and a name that is not found both answer "undefined".
        CVariant* value = segments.size() > 1 ? core.variables->Find(segments[1]) : nullptr;
        reply = value ? value->GetString() : "undefined";
    } else if (!segments.empty() && segments[0] == "trace") {
        reply = Trace();
    } else {
        std::vector<std::pair<std::string_view, std::string_view>> all;
        // The views do not own their text, so the reply is built before anything can change the
        // variables.
        core.variables->ToSortedViews(all);
        reply = DumpVariables(all, core.charset);
    }
    SendResponse("200 OK", reply, false);
}

void CDebugActor::OnPost(const std::string& requestPath, const char* body, uint32_t length)
{
    if (!IsLocalRequest()) {
        SendResponse("403 Forbidden", "forbidden\n", false);
        return;
    }
    const std::vector<std::string> segments = Segments(requestPath);
    std::string reply;
    if (!segments.empty() && segments[0] == "lua") {
        CLua& lua = *core.luaBinding;
        // True from either call means an error, so FUNCTION is called only when the body ran
        // without one. The status is 200 in both cases; the caller has to look at the reply text.
        if (lua.DoString(std::string(body, length))) {
            reply = lua.lastError;
        } else if (segments.size() > 1 && !segments[1].empty() && lua.CallFunction(segments[1], {})) {
            reply = lua.lastError;
        }
    }
    SendResponse("200 OK", reply, false);
}

std::unique_ptr<CActor> CDebugActorFactory::Create(net::SocketId socket, const std::string& peerAddress)
{
    return std::make_unique<CDebugActor>(socket, peerAddress, core, port);
}

} // namespace taliven
