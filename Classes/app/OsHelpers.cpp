/*
 * Puts the game's path rules, font filters and failure values on top of the os layer. Functions
 * that take game paths for plug-ins, folders and output files turn them into backslash form before
 * use. Font enumeration feeds each family through FontEnumProc, which applies one shared filter
 * and gathers the names. SettleSaveFolder builds on GetSpecialFolderPath and CreateFolders, and
 * CallNativePlugin resolves its module against GameFolder.
 */
#include "app/OsHelpers.h"

#include "base/CDynamicVariables.h"
#include "base/CFileName.h"
#include "platform/os/OsServices.h"

#include <algorithm>
#include <cctype>

namespace taliven {

namespace {

std::string ToBackslashes(std::string path)
{
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

bool HasPrefixIgnoringCase(const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i])) {
            return false;
        }
    }
    return true;
}

std::string GameFolder()
{
    // An empty "GameDataPath" falls back to the process's working folder, so the answer can then
    // change with SetCurrentDir.
    std::string folder = CDynamicVariables::GetInstance()->GetString("GameDataPath");
    return folder.empty() ? os::GetCurrentFolder() : folder;
}

} // namespace

bool IsWin9x()
{
    return false;
}

bool OpenUrl(const std::string& target)
{
    if (!HasPrefixIgnoringCase(target, "http://") && !HasPrefixIgnoringCase(target, "https://")) {
        return true;
    }
    return os::SpawnUrlOpener(target);
}

std::string CallNativePlugin(const std::string& module, const std::string& function,
                             const std::string& argument)
{
    using PluginFunction = const char* (*)(const char*);
    using PluginDelete = void (*)(const char*);

    const std::string relative = ToBackslashes(module);
    // Tested after the slashes are converted and before anything is loaded, because loading a
    // library already runs its start-up code.
    if (!CFileName::IsContained(relative)) {
        return "";
    }
    os::LibraryHandle library = os::LoadLibrary(GameFolder() + "\\" + relative);
    if (!library) {
        return "";
    }
    auto call = reinterpret_cast<PluginFunction>(os::FindLibrarySymbol(library, function));
    if (!call) {
        os::FreeLibrary(library);
        return "";
    }
    const char* returned = call(argument.c_str());
    if (!returned) {
        os::FreeLibrary(library);
        return "";
    }
    // Copy the text before "Delete" frees it, and unload the library last, since both the text and
    // the release function may live in it.
    std::string result = returned;
    // Looked up only after the call, so a module lacking "Delete" has already run its function
    // even though the answer is "".
    auto release = reinterpret_cast<PluginDelete>(os::FindLibrarySymbol(library, "Delete"));
    if (!release) {
        // Without "Delete" the text cannot be freed safely: not a plug-in.
        os::FreeLibrary(library);
        return "";
    }
    release(returned);
    os::FreeLibrary(library);
    return result;
}

void InitFontEnumFilter(FontEnumFilter& filter, std::vector<std::string>* faces, bool skipVerticalFaces,
                        bool trueTypeOnly, bool fixedPitchOnly, bool shiftJisOnly)
{
    filter.faces = faces;
    filter.skipVerticalFaces = skipVerticalFaces;
    filter.trueTypeOnly = trueTypeOnly;
    filter.fixedPitchOnly = fixedPitchOnly;
    filter.shiftJisOnly = shiftJisOnly;
}

void EnumerateFontFaces(std::vector<std::string>& faces, bool skipVerticalFaces, bool trueTypeOnly,
                        bool fixedPitchOnly, bool shiftJisOnly)
{
    FontEnumFilter filter{};
    InitFontEnumFilter(filter, &faces, skipVerticalFaces, trueTypeOnly, fixedPitchOnly, shiftJisOnly);
    for (const os::FontFamily& family : os::ListFontFamilies()) {
        const int pitch = family.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH;
        const int fontType = family.outline ? TRUETYPE_FONTTYPE : 0;
        // A Japanese family is offered for both character sets, as the system's enumeration does.
        if (family.japanese) {
            FontEnumProc(family.name, pitch, fontType, SHIFTJIS_CHARSET, &filter);
        }
        // For a Japanese family this second pass adds no duplicate, because FontEnumProc skips
        // listed names. With shiftJisOnly set it is always rejected, which leaves only families
        // flagged as Japanese.
        FontEnumProc(family.name, pitch, fontType, ANSI_CHARSET, &filter);
    }
}

int FontEnumProc(const std::string& faceName, int pitch, int fontType, int characterSet, FontEnumFilter* filter)
{
    if (!filter || !filter->faces) {
        return 1;
    }
    // Each filter that is switched on can reject the face by itself. The pitch is tested as a bit:
    // VARIABLE_PITCH (2) & FIXED_PITCH (1) is 0, so fixedPitchOnly rejects it.
    if ((filter->skipVerticalFaces && !faceName.empty() && faceName[0] == '@') ||
        (filter->trueTypeOnly && fontType != TRUETYPE_FONTTYPE) ||
        (filter->fixedPitchOnly && (pitch & FIXED_PITCH) == 0) ||
        (filter->shiftJisOnly && characterSet != SHIFTJIS_CHARSET)) {
        return 1;
    }
    std::vector<std::string>& faces = *filter->faces;
    // The search also covers names the caller had in the list beforehand, and order of first
    // arrival is kept.
    if (std::find(faces.begin(), faces.end(), faceName) == faces.end()) {
        faces.push_back(faceName);
    }
    return 1;
}

std::string GetSpecialFolderPath(int id)
{
    return os::GetSpecialFolder(id);
}

std::string SettleSaveFolder(const std::string& gameDataPath, const std::string& savePath, int savePathCsidl)
{
    if (savePath.empty()) {
        return gameDataPath;
    }
    // A negative id skips the lookup. With game folder "D:\game", save path "save" and id -1, the
    // result is "D:\game\save".
    std::string base = savePathCsidl < 0 ? std::string() : GetSpecialFolderPath(savePathCsidl);
    if (base.empty()) {
        base = gameDataPath;
    }
    const std::string folder = base + "\\" + savePath;
    CreateFolders(folder);
    return folder;
}

int64_t GetFileModifiedTime(const std::string& path, std::tm* out)
{
    int64_t seconds = 0;
    // True means failure here, and `out` is then left as it was.
    if (os::GetFileModifiedSeconds(path, seconds)) {
        return 0;
    }
    std::tm fields = os::LocalCalendarOf(seconds);
    fields.tm_yday = 0;
    // A zero flag makes mktime read the fields as standard time. A file stamped 14:00 under
    // one-hour daylight saving therefore yields a value one hour above its true seconds.
    fields.tm_isdst = 0;
    if (out) {
        *out = fields;
    }
    return static_cast<int64_t>(std::mktime(&fields));
}

void SetCurrentDir(const std::string& path)
{
    os::SetCurrentFolder(path);
}

bool CreateFolders(const std::string& path)
{
    return os::MakeFolders(ToBackslashes(path));
}

bool CreateFileForWriting(const std::string& path, std::FILE** out)
{
    const std::string file = ToBackslashes(path);
    const std::string folder = CFileName(file).GetDirectory();
    if (!folder.empty()) {
        // The result is not checked, because a folder that could not be made shows up as a failed
        // open below.
        os::MakeFolders(folder);
    }
    std::FILE* stream = os::OpenFileForWriting(file);
    if (!stream) {
        return true;
    }
    if (out) {
        *out = stream;
    } else {
        // Without `out` the call still leaves an empty file behind, and any earlier content is
        // gone.
        std::fclose(stream);
    }
    return false;
}

} // namespace taliven
