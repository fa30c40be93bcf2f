/* Test hooks of the COM layer: a headless control container. C++ only;
 * never part of a library's public API. */
#ifndef YX_COM_TESTING_H
#define YX_COM_TESTING_H

#include <yx/yxcomctl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// ---- a headless container for tests and scripts ----------------------------------------
// Hosts one control by ProgID inside a top-level window of a class the
// caller names, answers ambient properties from a table, activates the
// control in place, records every event the control fires (DISPID, name,
// arguments), calls members by name, runs handlers for events, saves and
// loads the control (stream, compound file, property bag), drags files in
// and reads the window back as pixels.
class YX_EXPORT YxComTestHost {
public:
    struct Event {
        DISPID id;
        std::u16string name;
        std::vector<VARIANT> args; // declared order, BYREF arguments by value
    };
    // A handler sees the event as fired: args[i] are the variants as the
    // control passed them (BYREF ones may be written).
    using Handler = std::function<void(YxComTestHost &, DISPID, VARIANT *args, UINT count)>;
    enum class Saved { None, Stream, Storage, Bag };

    YxComTestHost();
    ~YxComTestHost();
    YxComTestHost(const YxComTestHost &) = delete;
    YxComTestHost &operator=(const YxComTestHost &) = delete;

    // Ambient answers (before or after Create; after it, tell the control
    // with AmbientChanged). Defaults: UserMode true, BackColor 0x80000005,
    // ForeColor 0x80000008, LocaleID 0x409. Removing one leaves it unanswered.
    void SetAmbient(DISPID id, const VARIANT &v);
    void RemoveAmbient(DISPID id);
    HRESULT AmbientChanged(DISPID id);

    // Creates the control (from what Save* stored when from is not None),
    // in a window of className (registered on first use) whose client area
    // is width x height, and activates it in place at pos (null: the whole
    // client area).
    HRESULT Create(const OLECHAR *progId, const char *className, int width, int height, const RECT *pos = nullptr,
                   Saved from = Saved::None);
    // Deactivates, closes and releases the control and destroys the window.
    void Destroy();

    IUnknown *Control() const { return m_control; }
    IDispatch *Dispatch() const { return m_dispatch; }
    HWND HostWindow() const { return m_hwnd; }
    HWND ControlWindow() const;
    // A new extended control wrapping the control, as a form host hands it
    // out (IYxControlExtender, its first method answering the control); the
    // caller releases it.
    IUnknown *NewExtender() const;

    // Members by name, as a script calls them: arguments in declared order.
    // The EXCEPINFO of the last call stays readable.
    HRESULT Get(const OLECHAR *name, VARIANT *result, std::initializer_list<VARIANT> index = {});
    HRESULT Put(const OLECHAR *name, const VARIANT &value, std::initializer_list<VARIANT> index = {});
    HRESULT Call(const OLECHAR *name, std::initializer_list<VARIANT> args, VARIANT *result = nullptr);
    HRESULT Invoke(const OLECHAR *name, WORD flags, VARIANT *args, UINT count, VARIANT *result);
    const EXCEPINFO &LastException() const { return m_excep; }

    // Events.
    const std::vector<Event> &Events() const { return m_events; }
    // Off: events are only counted, as a container without handlers takes
    // them (for timings); handlers do not run.
    void KeepEvents(bool keep) { m_keepEvents = keep; }
    size_t EventCount() const { return m_eventCount; }
    void ClearEvents();
    void OnEvent(const OLECHAR *name, Handler handler);
    // An interface the client site answers besides its own (a container's
    // data-binding site, say); the object stays the caller's and must outlive
    // the host.
    void SetSiteInterface(const IID &iid, IUnknown *object) { m_siteExtras.emplace_back(iid, object); }
    // Property-notify answers: OnChanged DISPIDs in order; refusing edits.
    const std::vector<DISPID> &Changed() const { return m_changed; }
    void RefuseEdits(bool refuse) { m_refuseEdits = refuse; }
    // View changes the control reported while not active in place.
    int ViewChanges() const { return m_viewChanges; }
    // Times the control told the site it became UI-active.
    int UIActivations() const { return m_uiActivations; }
    // Position changes the control asked for (OnPosRectChange), applied.
    const std::vector<RECT> &PosRequests() const { return m_posRequests; }

    // Saving and loading: the bytes stay in the host for Create(.., from).
    HRESULT SaveStream();
    HRESULT SaveStorage();
    HRESULT SaveBag();
    const std::string &StreamBytes() const { return m_stream; }
    const std::string &StorageBytes() const { return m_storage; }
    void SetStreamBytes(const std::string &bytes) { m_stream = bytes; }
    void SetStorageBytes(const std::string &bytes) { m_storage = bytes; }
    // The bag as name/value pairs in write order.
    std::vector<std::pair<std::u16string, VARIANT>> &Bag() { return m_bag; }
    // The compound file to a path (temporary file and rename) and back.
    HRESULT SaveStorageFile(const char *path);
    HRESULT LoadStorageFile(const char *path);

    // Files dropped on the control's window (or the host's when the control
    // has none) at client point (x, y).
    HRESULT DragFiles(const std::vector<std::string> &files, LONG x, LONG y, DWORD *effect);
    // The host window with the control drawn in it, RGB rows top-down.
    bool ReadPixels(int x, int y, int width, int height, BYTE *rgb);
    // Dispatches posted messages and paints until done answers true or
    // timeoutMs of real time pass.
    bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs);

private:
    class Site;
    class Sink;
    friend class Site;
    friend class Sink;
    void Record(DISPID id, DISPPARAMS *dp);
    std::u16string EventName(DISPID id);
    HRESULT Activate(const RECT *pos);

    Site *m_site = nullptr;
    Sink *m_sink = nullptr;
    IUnknown *m_control = nullptr;
    IDispatch *m_dispatch = nullptr;
    IOleObject *m_ole = nullptr;
    ITypeInfo *m_eventInfo = nullptr;
    IID m_eventIid{};
    DWORD m_eventCookie = 0, m_notifyCookie = 0;
    IConnectionPoint *m_eventPoint = nullptr, *m_notifyPoint = nullptr;
    HWND m_hwnd = nullptr;
    std::vector<std::pair<DISPID, VARIANT>> m_ambients;
    std::vector<Event> m_events;
    bool m_keepEvents = true;
    size_t m_eventCount = 0;
    std::vector<std::pair<std::u16string, Handler>> m_handlers;
    std::vector<DISPID> m_changed;
    std::vector<RECT> m_posRequests;
    bool m_refuseEdits = false;
    std::vector<std::pair<IID, IUnknown *>> m_siteExtras;
    int m_viewChanges = 0;
    int m_uiActivations = 0;
    RECT m_pos{0, 0, 0, 0};
    EXCEPINFO m_excep{};
    std::string m_stream, m_storage;
    std::vector<std::pair<std::u16string, VARIANT>> m_bag;
};

// ---- a property frame for tests ---------------------------------------------------------
// A top-level window holding the Apply button (12321) and a host child in
// which one page, made by its CLSID, is activated over the objects given.
// The frame's site only records what the page tells it: the page itself
// turns Apply on, as it does in the system's frame.
class YX_EXPORT YxComTestPropertyFrame {
public:
    YxComTestPropertyFrame() = default;
    YxComTestPropertyFrame(const YxComTestPropertyFrame &) = delete;
    YxComTestPropertyFrame &operator=(const YxComTestPropertyFrame &) = delete;
    ~YxComTestPropertyFrame() { Close(); }
    // CoCreateInstance, SetPageSite, SetObjects, then Activate in the host
    // at rc (the frame's whole host when null) and Show; any failure closes
    // again.
    HRESULT Open(const CLSID &page, ULONG count, IUnknown **objects, const RECT *rc = nullptr);
    // Deactivate, SetObjects(0), SetPageSite(null), release; the windows go.
    void Close();
    IPropertyPage *Page() const { return m_page; }
    HWND Frame() const { return m_frame; }
    HWND Host() const { return m_host; }
    HWND PageWindow() const; // the page's dialog (null when it made none)
    bool ApplyEnabled() const;
    // Apply through the page; Apply goes off when the page is clean after it.
    HRESULT Apply();
    // A key or mouse message offered to the page, as a frame does.
    HRESULT Translate(UINT message, WPARAM wParam, LPARAM lParam, HWND target = nullptr);
    // The flags of every OnStatusChange, in order.
    const std::vector<DWORD> &StatusChanges() const { return m_status; }
    void ClearStatus() { m_status.clear(); }

private:
    class Site;
    friend class Site;
    IPropertyPage *m_page = nullptr;
    Site *m_site = nullptr;
    HWND m_frame = nullptr, m_host = nullptr, m_apply = nullptr;
    std::vector<DWORD> m_status;
};

// The same container for clients that speak C (a ctypes script): a host is
// an opaque pointer; the dispatch and window answered stay the host's.
extern "C" {
YX_EXPORT YxComTestHost *YxTestHostNew(void);
YX_EXPORT void YxTestHostSetAmbient(YxComTestHost *host, DISPID id, const VARIANT *value);
YX_EXPORT HRESULT YxTestHostCreate(YxComTestHost *host, const OLECHAR *progId, const char *className, int width,
                                   int height);
YX_EXPORT IDispatch *YxTestHostDispatch(YxComTestHost *host);
YX_EXPORT HWND YxTestHostControlWindow(YxComTestHost *host);
// Destroys the control and its window and frees the host.
YX_EXPORT void YxTestHostDelete(YxComTestHost *host);
}

#endif
