// IFileOpenDialog in folder mode, on the calling (window) thread.

#include "platform/win32/win32_platform.h"

#include <shobjidl.h>

#include "platform/win32/folder_dialog.h"

namespace qv::win32 {

namespace {

template <class T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() {
        if (p) p->Release();
    }
};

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

}  // namespace

std::optional<std::filesystem::path> pick_folder_dialog() {
    ComApartment com;
    if (FAILED(com.hr) && com.hr != RPC_E_CHANGED_MODE) return std::nullopt;
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  reinterpret_cast<void**>(&dialog.p))))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog.p->GetOptions(&options))) return std::nullopt;
    if (FAILED(dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM))) return std::nullopt;
    // Cancelling is a failure result too: no folder.
    if (FAILED(dialog.p->Show(::GetActiveWindow()))) return std::nullopt;
    ComPtr<IShellItem> item;
    if (FAILED(dialog.p->GetResult(&item.p))) return std::nullopt;
    CoTaskText path;
    if (FAILED(item.p->GetDisplayName(SIGDN_FILESYSPATH, &path.text))) return std::nullopt;
    return std::filesystem::path(path.text);
}

}  // namespace qv::win32
