// Opening addresses and documents and running programs from the desktop: ShellExecute "open" and
// WinHelp. An address (a scheme such as "https:") or an existing file or folder goes to the desktop's
// opener ("xdg-open"); a program (a name looked up along PATH, or an executable file) runs with its
// parameters. Whatever is opened or run is handed over as one argument, never through a shell, and the
// program starts detached (new session, no zombie left behind).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/user/user_types.h"

// ShellExecute's answers at or below 32 are errors.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_NOASSOC = 31;

// Verb "open" or none. Answers a value above 32 when the opener or program started; SE_ERR_FNF when the
// file does not exist or what should run cannot be started; SE_ERR_NOASSOC for any other verb. A
// program gets `parameters` as its one argument (none when empty); a document or address ignores them,
// and an address or document is not run with parameters: with them, `file` must be a program. The
// directory and the show command are not used.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);
inline HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show)
{
    return ShellExecuteA(owner, verb, file, parameters, directory, show);
}

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_FINDER = 0x000B;

// Opens the help file with the desktop's opener when the file exists (FALSE, ERROR_FILE_NOT_FOUND,
// when it does not, or when the opener cannot be started); HELP_QUIT does nothing and answers TRUE.
BOOL WinHelpA(HWND owner, LPCSTR helpFile, UINT command, ULONG_PTR data);
inline BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, ULONG_PTR data)
{
    return WinHelpA(owner, helpFile, command, data);
}

namespace platform::shell {

// The desktop's opener of addresses and documents.
inline constexpr char kDesktopOpener[] = "xdg-open";

// The host path of the program a bare name stands for along PATH, or empty when there is none.
std::string FindProgramOnPath(const std::string& name);

// Starts argv[0] (an absolute host path, or a name looked up along PATH) with the rest as its
// arguments: ERROR_SUCCESS, or why it could not start.
using ProgramLauncher = std::function<DWORD(const std::vector<std::string>& argv)>;

namespace test {
// Stands a test's launcher in for the real start of programs (null: the real one again).
void SetProgramLauncher(ProgramLauncher launcher);
}  // namespace test

}  // namespace platform::shell
