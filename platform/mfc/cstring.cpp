/*
 * Searches, slices, edits and formats text held in one std::string, s_, with positions and lengths
 * in bytes. Searches and case changes step two bytes past a lead byte, because the second byte of
 * a code page 932 pair can equal an ASCII letter or backslash. Slicing returns new strings, while
 * editing changes s_ in place. Both Format overloads end in FormatV. Text written through
 * GetBuffer needs ReleaseBuffer afterwards to set the length right.
 */
#include "platform/mfc/cstring.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/text/codepage.h"

namespace {

bool Lead(char c)
{
    return platform::text::IsCp932LeadByte(static_cast<unsigned char>(c));
}

}  // namespace

int CString::Compare(LPCSTR other) const
{
    return std::strcmp(s_.c_str(), other ? other : "");
}

int CString::CompareNoCase(LPCSTR other) const
{
    return lstrcmpiA(s_.c_str(), other ? other : "");
}

int CString::Find(char c, int start) const
{
    // The pair 0x83 0x5C is passed in one step, so its second byte is not taken for a backslash. A
    // start above 0 must therefore lie on a character boundary; a negative one counts as 0.
    for (size_t i = static_cast<size_t>(std::max(start, 0)); i < s_.size(); i += Lead(s_[i]) ? 2 : 1)
        if (s_[i] == c)
            return static_cast<int>(i);
    return -1;
}

int CString::Find(LPCSTR text, int start) const
{
    if (!text)
        return -1;
    const size_t length = std::strlen(text);
    // Adding length to i, rather than subtracting it from the size, avoids unsigned wrap-around
    // when text is longer than the string. Empty text is found at start itself, if that is within
    // the string.
    for (size_t i = static_cast<size_t>(std::max(start, 0)); i + length <= s_.size(); i += Lead(s_[i]) ? 2 : 1)
        if (s_.compare(i, length, text) == 0)
            return static_cast<int>(i);
    return -1;
}

int CString::ReverseFind(char c) const
{
    int found = -1;
    // The walk runs forward and keeps the last hit, since a backward one could not tell a second
    // byte from a single-byte character.
    for (size_t i = 0; i < s_.size(); i += Lead(s_[i]) ? 2 : 1)
        if (s_[i] == c)
            found = static_cast<int>(i);
    return found;
}

CString CString::Left(int count) const
{
    return CString(s_.substr(0, static_cast<size_t>(std::clamp(count, 0, GetLength()))));
}

CString CString::Right(int count) const
{
    const int n = std::clamp(count, 0, GetLength());
    return CString(s_.substr(s_.size() - static_cast<size_t>(n)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // first is clamped before this, so the upper bound cannot be negative: Mid(2, 9) on five bytes
    // gives a count of 3.
    count = std::clamp(count, 0, GetLength() - first);
    return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString& CString::MakeUpper()
{
    for (size_t i = 0; i < s_.size(); i += Lead(s_[i]) ? 2 : 1)
        if (s_[i] >= 'a' && s_[i] <= 'z')
            s_[i] = static_cast<char>(s_[i] - 32);
    return *this;
}

CString& CString::MakeLower()
{
    for (size_t i = 0; i < s_.size(); i += Lead(s_[i]) ? 2 : 1)
        if (s_[i] >= 'A' && s_[i] <= 'Z')
            s_[i] = static_cast<char>(s_[i] + 32);
    return *this;
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < s_.size() && std::isspace(static_cast<unsigned char>(s_[i])))
        ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    while (!s_.empty() && std::isspace(static_cast<unsigned char>(s_.back())))
        s_.pop_back();
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

int CString::Replace(LPCSTR from, LPCSTR to)
{
    if (!from || !*from)
        return 0;
    const std::string replacement = to ? to : "";
    const size_t length = std::strlen(from);
    int count = 0;
    // The result is built apart from s_, so inserted text is not searched again and from may point
    // into this string.
    std::string out;
    for (size_t i = 0; i < s_.size();) {
        if (s_.compare(i, length, from) == 0) {
            out += replacement;
            i += length;
            ++count;
        } else {
            const size_t step = Lead(s_[i]) && i + 1 < s_.size() ? 2 : 1;
            out.append(s_, i, step);
            i += step;
        }
    }
    s_ = out;
    return count;
}

int CString::Replace(char from, char to)
{
    // A zero in to makes b an empty string, so matches are removed.
    const char a[2] = {from, 0}, b[2] = {to, 0};
    return Replace(a, b);
}

int CString::Remove(char c)
{
    const char a[2] = {c, 0};
    return Replace(a, "");
}

int CString::Insert(int index, LPCSTR text)
{
    s_.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), text ? text : "");
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index >= 0 && index < GetLength() && count > 0)
        s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

void CString::FormatV(LPCSTR format, va_list args)
{
    // Measuring uses up a va_list, so the first pass runs on a copy and args stays fresh for the
    // second.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format ? format : "", copy);
    va_end(copy);
    if (needed < 0) {
        s_.clear();
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format ? format : "", args);
    // s_ is overwritten only after the arguments are read, so one of them may be this string's own
    // text.
    s_.assign(buffer.data(), static_cast<size_t>(needed));
}

void CString::Format(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::Format(UINT formatId, ...)
{
    CString format;
    format.LoadString(formatId);
    va_list args;
    va_start(args, formatId);
    FormatV(format, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id)
{
    char buffer[4096];
    const int length = LoadStringA(nullptr, id, buffer, sizeof buffer);
    s_.assign(buffer, static_cast<size_t>(length));
    return length > 0 ? TRUE : FALSE;
}

LPSTR CString::GetBuffer(int minimum)
{
    if (static_cast<int>(s_.size()) < minimum)
        s_.resize(static_cast<size_t>(minimum));
    return s_.data();
}

LPSTR CString::GetBufferSetLength(int length)
{
    s_.resize(static_cast<size_t>(std::max(length, 0)));
    return s_.data();
}

// After GetBuffer(260) on an empty string the length is 260; once "abc" and its NUL are written,
// ReleaseBuffer() cuts it to 3.
void CString::ReleaseBuffer(int length)
{
    if (length < 0)
        s_.resize(std::strlen(s_.c_str()));
    else
        s_.resize(static_cast<size_t>(length));
}
