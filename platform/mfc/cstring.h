// The framework's string: bytes of code page 932, with the operations the program's windows use.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/types.h"

// Holds bytes, not characters: a double-byte character adds two to GetLength and takes two
// indexes. Null text passed to a constructor, an assignment or an operator here counts as an empty
// string.
class CString {
public:
    CString() = default;
    CString(LPCSTR text) : s_(text ? text : "") {}
    // Copies exactly length bytes, including any NUL among them, so text must have that many
    // readable. A negative length gives an empty string.
    CString(LPCSTR text, int length) : s_(text ? std::string(text, static_cast<size_t>(length > 0 ? length : 0)) : "") {}
    CString(char c, int count = 1) : s_(static_cast<size_t>(count > 0 ? count : 0), c) {}
    CString(const std::string& text) : s_(text) {}

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    // The pointer holds only until the string is changed or destroyed. No conversion happens for
    // arguments passed through an ellipsis, so a CString given to Format needs an explicit cast to
    // LPCSTR.
    operator LPCSTR() const { return s_.c_str(); }
    const std::string& Std() const { return s_; }
    char GetAt(int index) const { return s_[static_cast<size_t>(index)]; }
    // The index is not checked: it must be at least 0 and below GetLength().
    void SetAt(int index, char c) { s_[static_cast<size_t>(index)] = c; }
    char operator[](int index) const { return GetAt(index); }

    CString& operator=(LPCSTR text)
    {
        s_ = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        s_ += other.s_;
        return *this;
    }
    CString& operator+=(LPCSTR text)
    {
        s_ += text ? text : "";
        return *this;
    }
    CString& operator+=(char c)
    {
        s_ += c;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, LPCSTR b) { return CString(a.s_ + (b ? b : "")); }
    friend CString operator+(LPCSTR a, const CString& b) { return CString((a ? a : "") + b.s_); }
    friend CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
    // Compares the full lengths, so bytes after an embedded NUL count here, whereas Compare stops
    // at the first NUL.
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.s_ == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
    friend bool operator!=(const CString& a, LPCSTR b) { return a.s_ != (b ? b : ""); }
    // Orders by unsigned byte value, case-sensitive, so "B" sorts before "a".
    friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

    int Compare(LPCSTR other) const;
    int CompareNoCase(LPCSTR other) const;
    // Byte positions; -1 when not found. Searches step over double-byte characters.
    int Find(char c, int start = 0) const;
    int Find(LPCSTR text, int start = 0) const;
    int ReverseFind(char c) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString& MakeUpper();  // single-byte letters only
    CString& MakeLower();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim();
    int Replace(LPCSTR from, LPCSTR to);
    int Replace(char from, char to);
    int Remove(char c);
    int Insert(int index, LPCSTR text);
    int Delete(int index, int count = 1);
    // The hidden this argument is number 1 for the attribute, which makes format number 2 and the
    // first value number 3.
    void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(LPCSTR format, va_list args);
    // Format from a string id (the resource look-up), printf-style.
    void Format(UINT formatId, ...);
    BOOL LoadString(UINT id);
    // A writable buffer of at least `minimum` bytes; ReleaseBuffer(-1) takes the text up to its NUL.
    LPSTR GetBuffer(int minimum = 0);
    LPSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int length = -1);

private:
    // Between GetBuffer and ReleaseBuffer its size can include NUL padding, so GetLength and
    // appending do not yet see the real end of the text.
    std::string s_;
};
