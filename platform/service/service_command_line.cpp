/*
 * Turns an image path into a program and its argument strings in one left-to-right pass, which
 * CreateServiceA uses to reject a malformed path before storing it and StartServiceA to get what
 * it runs.
 */
#include "platform/service/service.h"

namespace platform::service {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

bool SplitCommandLine(const char* commandLine, std::string* program, std::vector<std::string>* arguments)
{
    if (commandLine == nullptr || program == nullptr || arguments == nullptr)
        return false;
    program->clear();
    arguments->clear();
    const char* p = commandLine;
    while (IsBlank(*p))
        ++p;
    if (*p == '"') {
        // A backslash has no special meaning in the program part, so a quoted path that ends in
        // one still closes at the next quote.
        const char* end = ++p;
        while (*end != '\0' && *end != '"')
            ++end;
        if (*end != '"')
            return false;
        program->assign(p, end);
        p = end + 1;
    } else {
        const char* end = p;
        while (*end != '\0' && !IsBlank(*end))
            ++end;
        program->assign(p, end);
        p = end;
    }
    if (program->empty())
        return false;

    // Arguments: blanks separate them, double quotes group blanks into one, \" is a literal quote.
    while (true) {
        while (IsBlank(*p))
            ++p;
        if (*p == '\0')
            return true;
        std::string argument;
        bool quoted = false;
        // A quote switches grouping without ending the argument: a"b c"d gives the one argument ab
        // cd, and "" alone gives an empty argument.
        for (; *p != '\0' && (quoted || !IsBlank(*p)); ++p) {
            if (p[0] == '\\' && p[1] == '"') {
                argument += '"';
                ++p;
            } else if (*p == '"') {
                quoted = !quoted;
            } else {
                argument += *p;
            }
        }
        if (quoted)
            return false;
        arguments->push_back(std::move(argument));
    }
}

}  // namespace platform::service
