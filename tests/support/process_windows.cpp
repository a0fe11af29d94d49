// runProcess on Windows: CreateProcessW with the words quoted as the C runtime splits them again,
// and the output streams captured into files.
#include <windows.h>

#include <map>
#include <stdexcept>
#include <system_error>

#include "platform/paths/wide_text.h"
#include "process.h"
#include "temp_dir.h"

namespace test_support {
namespace {

using platform::widen;

// The rules of CommandLineToArgvW: quotes around a word with blanks, quotes or nothing in it;
// backslashes doubled only where a quote follows them.
std::wstring quoted(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) {
        return word;
    }
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

// The process's environment with the extra entries added or replaced, as a block of
// NUL-ended entries.
std::wstring environmentBlock(const std::vector<std::string>& extra) {
    std::map<std::wstring, std::wstring> vars;
    const LPWCH current = GetEnvironmentStringsW();
    for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        // Entries such as "=C:=C:\" name the drives' folders; their name begins after the '='.
        vars[text.substr(0, text.find(L'=', 1))] = text;
    }
    FreeEnvironmentStringsW(current);
    for (const std::string& entry : extra) {
        const std::wstring text = widen(entry);
        vars[text.substr(0, text.find(L'='))] = text;
    }
    std::wstring block;
    for (const auto& [name, entry] : vars) {
        block += entry;
        block += L'\0';
    }
    return block + L'\0';
}

HANDLE inheritable(const std::filesystem::path& path, DWORD access, DWORD creation) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    const HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                      creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateFileW");
    }
    return handle;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    if (argv.empty()) {
        throw std::invalid_argument("runProcess: empty argv");
    }
    TempDir capture;
    writeFile(capture / "stdin", options.stdin_data);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(capture / "stdin", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = inheritable(capture / "stdout", GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritable(capture / "stderr", GENERIC_WRITE, CREATE_ALWAYS);

    std::wstring command_line;
    for (const std::string& word : argv) {
        command_line += (command_line.empty() ? L"" : L" ") + quoted(widen(word));
    }
    std::wstring environment = environmentBlock(options.env);
    const std::wstring cwd = options.cwd.empty() ? std::wstring() : options.cwd.wstring();
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(widen(argv[0]).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                        cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
    const DWORD start_error = GetLastError();
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started) {
        throw std::system_error(static_cast<int>(start_error), std::system_category(),
                                "CreateProcessW " + argv[0]);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ProcessResult result;
    // As a POSIX shell shows it: the low 8 bits.
    result.exit_status = static_cast<int>(code & 0xFF);
    result.out = readFile(capture / "stdout");
    result.err = readFile(capture / "stderr");
    return result;
}

}  // namespace test_support
