// IFileOpenDialog in folder mode, on the calling (window) thread.

#include "platform/win32/win32_platform.h"

#include <shobjidl.h>

#include "platform/win32/folder_dialog.h"

namespace qv::win32 {

namespace {

// Releases the interface on every return path; p is public so its address can be passed as an out
// parameter.
template <class T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() {
        if (p) p->Release();
    }
};

// Must be declared before any ComPtr: locals are destroyed in reverse order, so interfaces are
// released before COM is uninitialised.
struct ComApartment {
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE: already initialised on this thread, still to be balanced.
    ~ComApartment() {
        if (SUCCEEDED(hr)) ::CoUninitialize();
    }
};

struct CoTaskText {
    PWSTR text = nullptr;
    ~CoTaskText() { ::CoTaskMemFree(text); }
};

Error dialog_error(HRESULT hr) { return os_error(static_cast<DWORD>(hr)); }

}  // namespace

Result<std::optional<std::filesystem::path>> pick_folder_dialog() {
    ComApartment com;
    // RPC_E_CHANGED_MODE means the thread already runs COM in the other threading model; the work
    // goes on, and since hr is a failure the destructor leaves that initialisation alone.
    if (FAILED(com.hr) && com.hr != RPC_E_CHANGED_MODE) return fail(dialog_error(com.hr));
    ComPtr<IFileOpenDialog> dialog;
    HRESULT hr = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                    reinterpret_cast<void**>(&dialog.p));
    if (FAILED(hr)) return fail(dialog_error(hr));
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(hr = dialog.p->GetOptions(&options))) return fail(dialog_error(hr));
    // Added to the options already set; FOS_FORCEFILESYSTEM keeps out items without the file
    // system path that GetDisplayName is asked for below.
    if (FAILED(hr = dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM)))
        return fail(dialog_error(hr));
    hr = dialog.p->Show(::GetActiveWindow());
    // Cancelling is an empty result, not an error; its HRESULT is also a failure, so this test
    // comes first.
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
    if (FAILED(hr)) return fail(dialog_error(hr));
    ComPtr<IShellItem> item;
    if (FAILED(hr = dialog.p->GetResult(&item.p))) return fail(dialog_error(hr));
    CoTaskText path;
    if (FAILED(hr = item.p->GetDisplayName(SIGDN_FILESYSPATH, &path.text))) return fail(dialog_error(hr));
    return std::filesystem::path(path.text);
}

}  // namespace qv::win32
