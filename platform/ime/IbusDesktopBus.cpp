// The desktop's IBus bus through libibus, loaded (with GLib and GIO, which it needs) by the first
// input that opens rather than with the program: linked in, they would be mapped at every start.
// Everything is asynchronous; the answers run in GLib's default main context, which `Poll` turns
// over without blocking, so they arrive on the start-up thread.
#include <ibus.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>

#include "platform/ime/IbusBus.h"
#include "platform/os/OsServices.h"

// Every library function used here must be in this list. It is expanded twice, once to declare a
// pointer for each name in Library and once to look each one up, so a new call needs only its name
// added. One name that cannot be found makes the whole library count as failed.
#define TALIVEN_IBUS_FUNCTIONS(X)                                                                             \
    X(ibus_init) X(ibus_get_address) X(ibus_bus_new_async) X(ibus_bus_is_connected)                          \
    X(ibus_bus_create_input_context_async) X(ibus_bus_create_input_context_async_finish)                     \
    X(ibus_input_context_set_capabilities) X(ibus_input_context_focus_in) X(ibus_input_context_focus_out)    \
    X(ibus_input_context_reset) X(ibus_input_context_property_activate)                                      \
    X(ibus_input_context_set_cursor_location) X(ibus_input_context_process_key_event_async)                  \
    X(ibus_input_context_process_key_event_async_finish) X(ibus_proxy_destroy) X(ibus_text_get_text)         \
    X(ibus_lookup_table_get_number_of_candidates) X(ibus_lookup_table_get_candidate)                         \
    X(ibus_lookup_table_get_cursor_pos) X(ibus_lookup_table_get_page_size) X(ibus_prop_list_get)             \
    X(ibus_property_get_key) X(ibus_property_get_state) X(ibus_property_get_sub_props)                       \
    X(ibus_keyval_to_unicode) X(g_main_context_iteration) X(g_signal_connect_data)                           \
    X(g_signal_handlers_disconnect_matched) X(g_object_unref) X(g_error_free) X(g_cancellable_new)          \
    X(g_cancellable_cancel) X(g_unichar_to_utf8)

namespace taliven {

namespace {

constexpr int kCallLimit = 15000;  // ms the bus may take to answer a call (the driver gives up first)
constexpr int kIterationsPerPoll = 256;    // bounds one poll when the bus floods us
// Together with the depth limit this bounds what Flatten takes from an input method, however large
// or deeply nested its property lists are.
constexpr size_t kMaxProperties = 256;
constexpr int kMaxPropertyDepth = 4;

// One pointer for each listed function. decltype only reads the declaration in the header, so the
// program gets no link-time reference to the libraries. `failed` starts true, so a library that
// did not load needs no further marking.
struct Library {
#define TALIVEN_IBUS_POINTER(name) decltype(&::name) name = nullptr;
    TALIVEN_IBUS_FUNCTIONS(TALIVEN_IBUS_POINTER)
#undef TALIVEN_IBUS_POINTER
    bool failed = true;
};

Library LoadLibraries()
{
    Library library;
    os::LibraryHandle handle = os::LoadLibrary("libibus-1.0.so.5");
    if (!handle)
        return library;
    library.failed = false;
    // The handle finds GLib's functions too: they lie among libibus's own dependencies.
    auto find = [&](const char* name) -> void* {
        // The search goes on after a miss; `failed` is set once and no later find clears it.
        void* found = os::FindLibrarySymbol(handle, name);
        if (!found)
            library.failed = true;
        return found;
    };
#define TALIVEN_IBUS_FIND(name) library.name = reinterpret_cast<decltype(&::name)>(find(#name));
    TALIVEN_IBUS_FUNCTIONS(TALIVEN_IBUS_FIND)
#undef TALIVEN_IBUS_FIND
    if (!library.failed)
        library.ibus_init();
    return library;
}

const Library& Ibus()
{
    // The first call loads and later ones reuse the result, a failure included: a library that was
    // not there is not looked for again while the program runs.
    static const Library library = LoadLibraries();
    return library;
}

// A null text, or one without bytes, becomes the empty string, since a std::string must not be
// built from a null pointer.
std::string TextOf(IBusText* text)
{
    const gchar* bytes = text ? Ibus().ibus_text_get_text(text) : nullptr;
    return bytes ? bytes : "";
}

// Appends the properties depth first, each parent directly before its children: A with children B
// and C, then D, comes out as A, B, C, D. Depth counts from 0 and lists deeper than
// kMaxPropertyDepth are left out.
void Flatten(IBusPropList* list, std::vector<IbusProperty>& out, int depth)
{
    if (!list || depth > kMaxPropertyDepth)
        return;
    // The list gives no count here; a null property marks its end. The size check covers the whole
    // output, so properties added by nested calls count towards the limit too.
    for (guint i = 0; out.size() < kMaxProperties; ++i) {
        IBusProperty* property = Ibus().ibus_prop_list_get(list, i);
        if (!property)
            return;
        const gchar* key = Ibus().ibus_property_get_key(property);
        out.push_back(IbusProperty{key ? key : "", Ibus().ibus_property_get_state(property) == PROP_STATE_CHECKED});
        Flatten(Ibus().ibus_property_get_sub_props(property), out, depth + 1);
    }
}

// `text` with its %XX escapes (a D-Bus address's) undone.
std::string Unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits are checked first, so stoi cannot throw, and a stray or cut-off % is copied
        // as it stands. "%2Ftmp" becomes "/tmp".
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Whether a local socket of the address takes a connection now: a daemon that is gone leaves its
// address behind (in IBUS_ADDRESS), and GLib would only warn, never answer. Other transports are
// left to the connection (and the driver's time limit).
bool Reachable(const std::string& address)
{
    // An address may hold several entries separated by semicolons. They are tried in order, and
    // the first that answers, or that cannot be judged here, settles the result as true.
    size_t start = 0;
    while (start <= address.size()) {
        // find gives npos when no semicolon is left, and min turns that into the end of the text.
        const size_t end = std::min(address.find(';', start), address.size());
        const std::string entry = address.substr(start, end - start);
        start = end + 1;
        if (entry.rfind("unix:", 0) != 0)
            return true;
        // Zeroed, so a path copied in below is already followed by its terminating zero.
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        socklen_t length = 0;
        // Starts behind the five characters of "unix:" and walks the comma-separated key=value
        // pairs, passing over keys other than path and abstract.
        for (size_t at = 5; at < entry.size();) {
            const size_t comma = std::min(entry.find(',', at), entry.size());
            const std::string pair = entry.substr(at, comma - at);
            at = comma + 1;
            const bool abstract = pair.rfind("abstract=", 0) == 0;
            if (!abstract && pair.rfind("path=", 0) != 0)
                continue;
            const std::string path = Unescaped(pair.substr(abstract ? 9 : 5));
            // The extra byte is the zero after a path, or the one before an abstract name; a name
            // that leaves no room for it is not probed.
            if (path.empty() || path.size() + 1 > sizeof where.sun_path)
                break;
            // An abstract socket name begins with a zero byte, so its text goes in from index 1.
            std::memcpy(where.sun_path + (abstract ? 1 : 0), path.data(), path.size());
            // The length must be exact, because the kernel takes every byte within it as part of
            // an abstract name. A nine-character abstract name gives the offset of sun_path plus
            // 10, a nine-character path the offset plus 9.
            length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        }
        // No usable socket name was found in this entry, so there is nothing to connect to and the
        // next one is tried.
        if (length == 0)
            continue;
        // Non-blocking, so that a daemon with a full queue cannot hold up the caller.
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // Without a socket nothing can be learned, so the decision is left to the real connection.
        if (probe < 0)
            return true;
        // EAGAIN on a local socket means the listener's queue is full, so somebody is listening.
        // errno is read here, before close can change it.
        const bool taken = connect(probe, reinterpret_cast<sockaddr*>(&where), length) == 0 || errno == EINPROGRESS ||
                           errno == EAGAIN;
        close(probe);
        if (taken)
            return true;
    }
    return false;
}

class DesktopIbusBus;

// What the callbacks reach: it outlives the bus object while calls are still out.
struct Link {
    // Set to null by the bus's destructor; callbacks check it before they touch the bus.
    DesktopIbusBus* owner = nullptr;
    // Asynchronous calls whose callback has not run yet. Whoever finds this at zero once the owner
    // is gone deletes the link.
    int outstanding = 0;
};

// Requests go straight to the input context, while everything that comes back is queued in
// `events` by the callbacks and handed out by Poll. `context` stays null until OnContext, which is
// what drops requests made too early.
class DesktopIbusBus : public IbusBus {
public:
    ~DesktopIbusBus() override;
    bool Start() override;
    void FocusIn() override
    {
        if (context)
            Ibus().ibus_input_context_focus_in(context);
    }
    void FocusOut() override
    {
        if (context)
            Ibus().ibus_input_context_focus_out(context);
    }
    void Reset() override
    {
        if (context)
            Ibus().ibus_input_context_reset(context);
    }
    void SetCursorLocation(const WindowRect& rect) override
    {
        if (context)
            Ibus().ibus_input_context_set_cursor_location(context, rect.left, rect.top, rect.Width(), rect.Height());
    }
    void ProcessKey(std::uint64_t id, std::uint32_t keyval, std::uint32_t keycode, std::uint32_t state) override;
    void ActivateProperty(const std::string& key) override
    {
        if (context)
            Ibus().ibus_input_context_property_activate(context, key.c_str(), PROP_STATE_CHECKED);
    }
    std::string KeyText(std::uint32_t keyval) override;
    void Poll(std::vector<IbusEvent>& out) override;

    // Once Lost is queued nothing may follow it, so later events are dropped here.
    void Push(IbusEvent event)
    {
        if (!lost)
            events.push_back(std::move(event));
    }
    void Lose(const std::string& why);
    void OnConnected();
    void OnContext(IBusInputContext* made, const std::string& why);

    // Carries the id through the asynchronous call. ProcessKey allocates it and OnKeyDone deletes
    // it, whether or not the bus still exists.
    struct KeyCall {
        Link* link;
        std::uint64_t id;
    };

private:
    void Connect(gpointer instance, const char* signal, GCallback callback);

    IBusBus* bus = nullptr;
    IBusInputContext* context = nullptr;
    GCancellable* cancellable = nullptr;
    Link* link = nullptr;
    // Set by the first request for an input context and not cleared, so one bus object asks only
    // once.
    bool asked = false;
    bool lost = false;
    std::deque<IbusEvent> events;
};

// The signals of the bus get the link as their data, while those of the context get the bus object
// itself. The destructor disconnects each by that same pointer, so the two must stay in step.
void OnBusConnected(IBusBus*, gpointer data)
{
    if (auto* owner = static_cast<Link*>(data)->owner)
        owner->OnConnected();
}

void OnBusDisconnected(IBusBus*, gpointer data)
{
    if (auto* owner = static_cast<Link*>(data)->owner)
        owner->Lose("the bus closed");
}

void OnContextMade(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* link = static_cast<Link*>(data);
    GError* error = nullptr;
    IBusInputContext* made =
        Ibus().ibus_bus_create_input_context_async_finish(reinterpret_cast<IBusBus*>(source), result, &error);
    // Copied out before the error, which owns the message, is freed.
    const std::string why = error && error->message ? error->message : "no input context";
    if (error)
        Ibus().g_error_free(error);
    // Counted down before the owner check, so that the last callback of an abandoned link sees
    // zero and frees it.
    --link->outstanding;
    if (link->owner) {
        link->owner->OnContext(made, why);
    } else {
        // The context arrived after the bus object was destroyed; nobody else will release this
        // reference.
        if (made)
            Ibus().g_object_unref(made);
        if (link->outstanding == 0)
            delete link;
    }
}

void OnKeyDone(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* call = static_cast<DesktopIbusBus::KeyCall*>(data);
    Link* link = call->link;
    GError* error = nullptr;
    const gboolean used = Ibus().ibus_input_context_process_key_event_async_finish(
        reinterpret_cast<IBusInputContext*>(source), result, &error);
    const std::string why = error && error->message ? error->message : "";
    if (error)
        Ibus().g_error_free(error);
    --link->outstanding;
    if (link->owner) {
        // A key call that failed or timed out ends the whole bus, not just that key.
        if (!why.empty()) {
            link->owner->Lose(why);
        } else {
            IbusEvent event;
            event.kind = IbusEvent::Kind::KeyDone;
            event.key = call->id;
            event.flag = used;
            link->owner->Push(std::move(event));
        }
    } else if (link->outstanding == 0) {
        delete link;
    }
    delete call;
}

void OnCommitText(IBusInputContext*, IBusText* text, gpointer data)
{
    IbusEvent event;
    event.kind = IbusEvent::Kind::Commit;
    event.text = TextOf(text);
    static_cast<DesktopIbusBus*>(data)->Push(std::move(event));
}

void OnUpdatePreedit(IBusInputContext*, IBusText* text, guint, gboolean visible, gpointer data)
{
    IbusEvent event;
    event.kind = IbusEvent::Kind::Preedit;
    event.text = TextOf(text);
    event.flag = visible;
    static_cast<DesktopIbusBus*>(data)->Push(std::move(event));
}

void OnShowPreedit(IBusInputContext*, gpointer data)
{
    static_cast<DesktopIbusBus*>(data)->Push(IbusEvent{IbusEvent::Kind::PreeditShown});
}

void OnHidePreedit(IBusInputContext*, gpointer data)
{
    static_cast<DesktopIbusBus*>(data)->Push(IbusEvent{IbusEvent::Kind::PreeditHidden});
}

void OnUpdateTable(IBusInputContext*, IBusLookupTable* table, gboolean visible, gpointer data)
{
    IbusEvent event;
    event.kind = IbusEvent::Kind::Table;
    event.flag = visible;
    // Without a table the event still goes out, with an empty list and the visibility given.
    if (table) {
        const Library& ibus = Ibus();
        const size_t count = ibus.ibus_lookup_table_get_number_of_candidates(table);
        const size_t cursor = ibus.ibus_lookup_table_get_cursor_pos(table);
        const size_t pageSize = ibus.ibus_lookup_table_get_page_size(table);
        size_t first = 0, end = 0;
        KeptCandidates(count, cursor, pageSize, first, end);
        for (size_t i = first; i < end; ++i)
            event.table.candidates.push_back(TextOf(ibus.ibus_lookup_table_get_candidate(table, static_cast<guint>(i))));
        // The selection is made relative to the first kept candidate: with the cursor at 25 and
        // `first` at 20 it is 5. A cursor past the end is taken as the last candidate, and the
        // check for zero keeps count - 1 from wrapping round.
        event.table.selection = count == 0 ? 0 : std::min(cursor, count - 1) - first;
        event.table.pageSize = pageSize;
    }
    static_cast<DesktopIbusBus*>(data)->Push(std::move(event));
}

void OnShowTable(IBusInputContext*, gpointer data)
{
    static_cast<DesktopIbusBus*>(data)->Push(IbusEvent{IbusEvent::Kind::TableShown});
}

void OnHideTable(IBusInputContext*, gpointer data)
{
    static_cast<DesktopIbusBus*>(data)->Push(IbusEvent{IbusEvent::Kind::TableHidden});
}

void OnRegisterProperties(IBusInputContext*, IBusPropList* list, gpointer data)
{
    IbusEvent event;
    event.kind = IbusEvent::Kind::Properties;
    Flatten(list, event.properties, 0);
    static_cast<DesktopIbusBus*>(data)->Push(std::move(event));
}

void OnUpdateProperty(IBusInputContext*, IBusProperty* property, gpointer data)
{
    if (!property)
        return;
    IbusEvent event;
    event.kind = IbusEvent::Kind::Property;
    const gchar* key = Ibus().ibus_property_get_key(property);
    event.properties.push_back(
        IbusProperty{key ? key : "", Ibus().ibus_property_get_state(property) == PROP_STATE_CHECKED});
    // Depth 1, because the property just added stands at depth 0.
    Flatten(Ibus().ibus_property_get_sub_props(property), event.properties, 1);
    static_cast<DesktopIbusBus*>(data)->Push(std::move(event));
}

void OnForwardKey(IBusInputContext*, guint keyval, guint keycode, guint state, gpointer data)
{
    IbusEvent event;
    event.kind = IbusEvent::Kind::ForwardKey;
    event.keyval = keyval;
    event.keycode = keycode;
    event.state = state;
    static_cast<DesktopIbusBus*>(data)->Push(std::move(event));
}

DesktopIbusBus::~DesktopIbusBus()
{
    const Library& ibus = Ibus();
    if (context) {
        // Calls still out can keep the context alive beyond this object, so its signals must be
        // cut off before `this` goes away.
        ibus.g_signal_handlers_disconnect_matched(context, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        if (!lost)
            ibus.ibus_proxy_destroy(reinterpret_cast<IBusProxy*>(context));
        ibus.g_object_unref(context);
    }
    if (bus) {
        ibus.g_signal_handlers_disconnect_matched(bus, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, link);
        ibus.g_object_unref(bus);
    }
    if (link) {
        // Cleared before the cancel below, so a callback that the cancel sets off finds no owner.
        link->owner = nullptr;
        if (cancellable)
            ibus.g_cancellable_cancel(cancellable);
        // Calls still out end in their callbacks (in a later turn of the main context), which free
        // the link after the last.
        if (link->outstanding == 0)
            delete link;
    }
    if (cancellable)
        ibus.g_object_unref(cancellable);
}

bool DesktopIbusBus::Start()
{
    const Library& ibus = Ibus();
    // No library, or no daemon alive behind the address: nothing to wait for.
    if (ibus.failed)
        return true;
    const gchar* address = ibus.ibus_get_address();
    if (!address || !Reachable(address))
        return true;
    // Made only once there is something to connect to; after the returns above all pointers are
    // still null and the destructor has nothing to undo.
    link = new Link{this, 0};
    cancellable = ibus.g_cancellable_new();
    bus = ibus.ibus_bus_new_async();
    if (!bus)
        return true;
    ibus.g_signal_connect_data(bus, "connected", G_CALLBACK(OnBusConnected), link, nullptr, GConnectFlags(0));
    ibus.g_signal_connect_data(bus, "disconnected", G_CALLBACK(OnBusDisconnected), link, nullptr, GConnectFlags(0));
    // A bus that is connected already may not send the signal again. If it does, `asked` makes the
    // second call of OnConnected do nothing.
    if (ibus.ibus_bus_is_connected(bus))
        OnConnected();
    return false;
}

void DesktopIbusBus::OnConnected()
{
    if (asked || lost)
        return;
    asked = true;
    // Counted before the call, and balanced by OnContextMade however the call ends.
    ++link->outstanding;
    Ibus().ibus_bus_create_input_context_async(bus, "taliven", kCallLimit, cancellable, OnContextMade, link);
}

void DesktopIbusBus::Connect(gpointer instance, const char* signal, GCallback callback)
{
    Ibus().g_signal_connect_data(instance, signal, callback, this, nullptr, GConnectFlags(0));
}

void DesktopIbusBus::OnContext(IBusInputContext* made, const std::string& why)
{
    if (!made) {
        Lose(why);
        return;
    }
    // Takes over the reference; the destructor releases it.
    context = made;
    // The handlers are in place before the capabilities are sent, so nothing the input method says
    // in reply is missed.
    Connect(context, "commit-text", G_CALLBACK(OnCommitText));
    Connect(context, "update-preedit-text", G_CALLBACK(OnUpdatePreedit));
    Connect(context, "show-preedit-text", G_CALLBACK(OnShowPreedit));
    Connect(context, "hide-preedit-text", G_CALLBACK(OnHidePreedit));
    Connect(context, "update-lookup-table", G_CALLBACK(OnUpdateTable));
    Connect(context, "show-lookup-table", G_CALLBACK(OnShowTable));
    Connect(context, "hide-lookup-table", G_CALLBACK(OnHideTable));
    Connect(context, "register-properties", G_CALLBACK(OnRegisterProperties));
    Connect(context, "update-property", G_CALLBACK(OnUpdateProperty));
    Connect(context, "forward-key-event", G_CALLBACK(OnForwardKey));
    // The engine draws the candidates itself (a client-drawn lookup table).
    Ibus().ibus_input_context_set_capabilities(
        context, IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_LOOKUP_TABLE | IBUS_CAP_FOCUS | IBUS_CAP_PROPERTY);
    // If the bus was lost while the context was being made, Push drops this and the driver sees
    // only Lost.
    Push(IbusEvent{IbusEvent::Kind::Ready});
}

void DesktopIbusBus::ProcessKey(std::uint64_t id, std::uint32_t keyval, std::uint32_t keycode, std::uint32_t state)
{
    if (!context || lost)
        return;
    ++link->outstanding;
    Ibus().ibus_input_context_process_key_event_async(context, keyval, keycode, state, kCallLimit, cancellable,
                                                      OnKeyDone, new KeyCall{link, id});
}

std::string DesktopIbusBus::KeyText(std::uint32_t keyval)
{
    const gunichar character = Ibus().ibus_keyval_to_unicode(keyval);
    // Keys that type nothing, such as the arrows, have no character.
    if (character == 0)
        return std::string();
    // g_unichar_to_utf8 writes at most six bytes and no terminating zero, so the string is built
    // from the returned length.
    gchar bytes[8] = {};
    const gint length = Ibus().g_unichar_to_utf8(character, bytes);
    return std::string(bytes, static_cast<size_t>(std::clamp(length, 0, 6)));
}

void DesktopIbusBus::Lose(const std::string& why)
{
    // Only the first reason is reported; a disconnect is often followed by calls that fail because
    // of it.
    if (lost)
        return;
    IbusEvent event;
    event.kind = IbusEvent::Kind::Lost;
    event.text = why;
    // Queued behind what the bus said earlier, so the driver still gets those events first.
    events.push_back(std::move(event));
    lost = true;
}

void DesktopIbusBus::Poll(std::vector<IbusEvent>& out)
{
    // The callbacks run inside this call and fill `events`. It returns false as soon as nothing is
    // ready, which ends the loop; work beyond the limit waits for the next poll.
    for (int i = 0; i < kIterationsPerPoll && Ibus().g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    for (IbusEvent& event : events)
        out.push_back(std::move(event));
    events.clear();
}

} // namespace

std::unique_ptr<IbusBus> MakeDesktopIbusBus()
{
    return std::make_unique<DesktopIbusBus>();
}

} // namespace taliven
