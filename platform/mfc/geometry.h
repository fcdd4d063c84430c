// The framework's points, sizes and rectangles: the plain records with their arithmetic, usable
// wherever a POINT, SIZE or RECT is asked for.
#pragma once

#include <algorithm>

#include "platform/gdi/gdi_types.h"

// Adds no data to SIZE. The operators take a plain SIZE, so both forms mix freely.
class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    CSize(SIZE s) : SIZE(s) {}
    bool operator==(SIZE o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(SIZE o) const { return !(*this == o); }
    CSize operator+(SIZE o) const { return CSize(cx + o.cx, cy + o.cy); }
    CSize operator-(SIZE o) const { return CSize(cx - o.cx, cy - o.cy); }
};

// Adds no data to POINT; conversions from POINT and SIZE are implicit, so results of GDI calls can
// be returned as they are.
class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int px, int py) : POINT{px, py} {}
    CPoint(POINT p) : POINT(p) {}
    CPoint(SIZE s) : POINT{s.cx, s.cy} {}
    // A point packed as a message's lParam (signed 16-bit x and y).
    explicit CPoint(LPARAM packed)
        : POINT{static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(packed))),
                static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(packed)))}
    {
    }
    void Offset(int dx, int dy) { x += dx, y += dy; }
    void Offset(POINT p) { Offset(p.x, p.y); }
    void SetPoint(int px, int py) { x = px, y = py; }
    bool operator==(POINT o) const { return x == o.x && y == o.y; }
    bool operator!=(POINT o) const { return !(*this == o); }
    CPoint operator+(POINT o) const { return CPoint(x + o.x, y + o.y); }
    CPoint operator-(POINT o) const { return CPoint(x - o.x, y - o.y); }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    // The comma runs Offset first, then returns this point.
    CPoint& operator+=(POINT o) { return Offset(o), *this; }
    CPoint& operator-=(POINT o) { return Offset(-o.x, -o.y), *this; }
};

// Left and top are inside, right and bottom just outside. Edges may be stored reversed; the tests
// below treat such a rectangle as empty until NormalizeRect is called.
class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // Null gives the zero rectangle; CopyRect and EqualRect, by contrast, need a real pointer.
    CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    // Point (10, 20) with size 30 by 40 gives right 40 and bottom 60.
    CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative while left and right are reversed.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Wider than IsRectNull: (10, 10, 10, 10) is empty but not null.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // With edges 0 and 10, 9 is inside and 10 is not, so neighbouring rectangles never both claim
    // a point.
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    // The cast selects RECT's own assignment. A plain *this = *r would pick operator= below, which
    // calls CopyRect again without end.
    void CopyRect(const RECT* r) { *static_cast<RECT*>(this) = *r; }
    bool EqualRect(const RECT* r) const
    {
        return left == r->left && top == r->top && right == r->right && bottom == r->bottom;
    }
    void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // Shifts both edges and so keeps the size: 10 to 30 moved to 0 becomes 0 to 20.
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void MoveToX(int x) { OffsetRect(x - left, 0); }
    void MoveToY(int y) { OffsetRect(0, y - top); }
    // Each side moves, so the width grows by twice dx.
    void InflateRect(int dx, int dy) { left -= dx, top -= dy, right += dx, bottom += dy; }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // Both return whether the result is not empty; an empty intersection leaves an empty rectangle.
    bool IntersectRect(const RECT* a, const RECT* b)
    {
        // The new edges are worked out before any is stored, so a or b may be this rectangle, as
        // in operator&=. Edges 0..10 and 5..20 give 5..10; 0..10 and 10..20 only touch and give an
        // empty result.
        SetRect(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                std::min(a->bottom, b->bottom));
        if (IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        return true;
    }
    bool UnionRect(const RECT* a, const RECT* b)
    {
        // Copies, so that a or b may be this rectangle; they also offer the emptiness test.
        const CRect ra(a), rb(b);
        // An empty side is ignored, not merged: the zero rectangle joined with 50..60 gives
        // 50..60, not 0..60. This lets a running union start from CRect().
        if (ra.IsRectEmpty())
            *this = rb;
        else if (rb.IsRectEmpty())
            *this = ra;
        else
            SetRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom));
        return !IsRectEmpty();
    }

    // Lets a CRect be passed where a call takes a RECT pointer, also one it writes through.
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }
    bool operator==(const RECT& r) const { return EqualRect(&r); }
    bool operator!=(const RECT& r) const { return !EqualRect(&r); }
    CRect& operator=(const RECT& r) { return CopyRect(&r), *this; }
    CRect& operator&=(const RECT& r) { return IntersectRect(this, &r), *this; }
    CRect& operator|=(const RECT& r) { return UnionRect(this, &r), *this; }
    // Works on a fresh rectangle and leaves both operands unchanged.
    CRect operator&(const RECT& r) const { CRect out; out.IntersectRect(this, &r); return out; }
    CRect operator|(const RECT& r) const { CRect out; out.UnionRect(this, &r); return out; }
    CRect operator+(POINT p) const { CRect out(*this); out.OffsetRect(p); return out; }
    CRect operator-(POINT p) const { CRect out(*this); out.OffsetRect(-p.x, -p.y); return out; }
    void operator+=(POINT p) { OffsetRect(p); }
    void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
};
