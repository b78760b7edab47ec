#include "firmware/ProcessLauncher.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>

#include <memory>
#include <vector>
#endif

namespace zu {

#ifdef Q_OS_WIN
namespace {

// The list of handles the child may inherit: the output file alone. Without it the child
// inherits every inheritable handle of the tool, sockets of the link included.
class InheritOnly {
public:
    explicit InheritOnly(HANDLE handle) : m_handle(handle) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_storage.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        m_list = list;
        if (!::UpdateProcThreadAttribute(m_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &m_handle,
                                         sizeof m_handle, nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(m_list);
            m_list = nullptr;
        }
    }
    ~InheritOnly() {
        if (m_list) ::DeleteProcThreadAttributeList(m_list);
    }
    InheritOnly(const InheritOnly&) = delete;
    InheritOnly& operator=(const InheritOnly&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return m_list; }

private:
    HANDLE m_handle;
    std::vector<char> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace
#endif

bool QtProcessLauncher::startDetached(const QString& program, const QStringList& arguments,
                                      const QString& standardOutputFile) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(standardOutputFile, QIODevice::Truncate);
#ifdef Q_OS_WIN
    // Both live until the process is made, which happens after the modifier returns.
    STARTUPINFOEXW extended{};
    std::unique_ptr<InheritOnly> inheritOnly;
    process.setCreateProcessArgumentsModifier([&](QProcess::CreateProcessArguments* args) {
        // The client shows its progress in a console window of its own, shown normally.
        args->flags &= ~static_cast<DWORD>(CREATE_NO_WINDOW);
        args->flags |= CREATE_NEW_CONSOLE;

        const HANDLE output = args->startupInfo->hStdOutput;
        if (!usable(output)) return;
        inheritOnly = std::make_unique<InheritOnly>(output);
        if (!inheritOnly->list()) {
            // Without the list nothing at all is inherited rather than everything.
            args->inheritHandles = FALSE;
            return;
        }
        extended.StartupInfo = *args->startupInfo;
        extended.StartupInfo.cb = sizeof extended;
        // Standard input and error are not handed on: the client's console gives its own.
        extended.StartupInfo.hStdInput = nullptr;
        extended.StartupInfo.hStdError = nullptr;
        extended.lpAttributeList = inheritOnly->list();
        args->startupInfo = &extended.StartupInfo;
        args->flags |= EXTENDED_STARTUPINFO_PRESENT;
    });
#endif
    return process.startDetached();
}

}  // namespace zu
