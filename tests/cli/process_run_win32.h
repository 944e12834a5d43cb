#pragma once
// Windows: the built tolvik-cli.exe run in a process of its own from a UTF-16 command line, as
// Explorer or a console would start it.

#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/utf16_win32.h"
#include "cli_test_support.h"

namespace tolvik::cli::test {

struct ProcessRun {
    int status = -1;
    std::string out, err;
};

// One argument quoted the way the C runtime's command-line parser takes it back apart.
inline std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// The executable sits beside the test program's folder; its path is given relative to it.
inline std::wstring executablePath() {
    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    std::wstring folder(self, length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + widen(TOLVIK_CLI_EXECUTABLE);
}

inline HANDLE inheritableFile(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A started run of the executable; its output goes to the files named at the start.
class StartedRun {
  public:
    StartedRun(const std::vector<std::string>& args, const std::string& folder, const std::string& outPath,
               const std::string& errPath)
        : errPath_(errPath), outPath_(outPath) {
        const std::wstring program = executablePath();
        std::wstring commandLine = quoted(program);
        for (const std::string& arg : args) {
            commandLine += L" " + quoted(widen(arg));
        }
        HANDLE out = inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
        HANDLE err = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
        HANDLE in = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        // Detached, so no console host is made for it: under Wine the host of a terminated run can
        // outlive it and hold the test runner's output open, and the runner then waits for ever.
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                            nullptr, widen(folder).c_str(), &startup, &process_)) {
            ADD_FAILURE() << "could not start " << narrow(program) << " (error " << GetLastError() << ")";
            process_ = {};
        }
        CloseHandle(out);
        CloseHandle(err);
        CloseHandle(in);
    }
    ~StartedRun() {
        if (process_.hProcess) {
            wait();
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }
    StartedRun(const StartedRun&) = delete;
    StartedRun& operator=(const StartedRun&) = delete;

    // The exit status, once the process ended.
    int wait() {
        if (!process_.hProcess) {
            return -1;
        }
        WaitForSingleObject(process_.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<int>(code);
    }
    // Ends it at once, as Task Manager does: no handler of the program runs.
    void terminate() {
        if (process_.hProcess) {
            TerminateProcess(process_.hProcess, 99);
        }
    }
    std::string err() const { return readFile(errPath_).value_or(""); }
    std::string out() const { return readFile(outPath_).value_or(""); }

  private:
    std::string errPath_, outPath_;
    PROCESS_INFORMATION process_{};
};

// Runs the executable in `folder`; stdout and stderr go to files of `capture`.
inline ProcessRun runExecutable(const std::vector<std::string>& args, const std::string& folder,
                                const TempFolder& capture) {
    ProcessRun run;
    {
        StartedRun started(args, folder, capture.file("stdout"), capture.file("stderr"));
        run.status = started.wait();
    }
    run.out = readFile(capture.file("stdout")).value_or("");
    run.err = readFile(capture.file("stderr")).value_or("");
    return run;
}

inline ProcessRun runExecutable(const std::vector<std::string>& args, const TempFolder& folder,
                                const TempFolder& capture) {
    return runExecutable(args, folder.pathText(), capture);
}

}  // namespace tolvik::cli::test
