// Holders that walk the core's enumerators: each keeps one enumerator and releases it when destroyed.
// The Hold functions take any object with the named creating operation, so this header does not need
// the track and page-sequence interfaces.
#pragma once

#include <utility>

#include "content_model.h"

namespace zov {

template <class Enumerator>
struct EnumItem;
template <class Item>
struct EnumItem<IZovEnumerator<Item>> {
    using Type = Item;
};

template <class Enumerator>
class CEnumHolder {
public:
    CEnumHolder() = default;
    ~CEnumHolder() { Release(); }
    CEnumHolder(const CEnumHolder&) = delete;
    CEnumHolder& operator=(const CEnumHolder&) = delete;

    void Release()
    {
        if (enumerator_ != nullptr)
            std::exchange(enumerator_, nullptr)->Release();
    }
    bool IsEmpty() const { return enumerator_ == nullptr; }
    // Takes over the one reference a creating operation handed out.
    void Adopt(Enumerator* enumerator)
    {
        Release();
        enumerator_ = enumerator;
    }

    // The next element, or null when the holder is empty, Next fails or nothing was fetched.
    template <class E = Enumerator>
    typename EnumItem<E>::Type* NextItem()
    {
        if (enumerator_ == nullptr)
            return nullptr;
        typename EnumItem<E>::Type* item = nullptr;
        uint32_t fetched = 0;
        if (FAILED(enumerator_->Next(1, &item, &fetched)) || fetched == 0)
            return nullptr;
        return item;
    }

    // The next tag and value as new BSTRs the caller frees, or two nulls.
    std::pair<BSTR, BSTR> NextPair()
    {
        std::pair<BSTR, BSTR> pair{nullptr, nullptr};
        if (enumerator_ == nullptr)
            return pair;
        if (FAILED(enumerator_->Next(&pair.first, &pair.second))) {
            SysFreeString(pair.first);
            SysFreeString(pair.second);
            return {nullptr, nullptr};
        }
        return pair;
    }

private:
    Enumerator* enumerator_ = nullptr;
};

namespace detail {

// Fills the holder from `create`; a failure leaves it empty.
template <class Enumerator, class Create>
void Hold(CEnumHolder<Enumerator>& holder, Create&& create)
{
    Enumerator* enumerator = nullptr;
    holder.Adopt(SUCCEEDED(create(&enumerator)) ? enumerator : nullptr);
}

}  // namespace detail

template <class Sequence>
void HoldPageEnumerator(CEnumHolder<IEnumMenuPages>& holder, Sequence* sequence)
{
    detail::Hold(holder, [&](IEnumMenuPages** out) { return sequence->CreatePageEnumerator(out); });
}

template <class Track>
void HoldMetadataEnumerator(CEnumHolder<IEnumMetadata>& holder, Track* track)
{
    detail::Hold(holder, [&](IEnumMetadata** out) { return track->CreateMetadataEnumerator(out); });
}

template <class Track>
void HoldUserDataEnumerator(CEnumHolder<IEnumMetadata>& holder, Track* track)
{
    detail::Hold(holder, [&](IEnumMetadata** out) { return track->CreateUserDataEnumerator(out); });
}

template <class Track>
void HoldRomanizedMetadataEnumerator(CEnumHolder<IEnumMetadata>& holder, Track* track)
{
    detail::Hold(holder, [&](IEnumMetadata** out) { return track->CreateRomanizedMetadataEnumerator(out); });
}

}  // namespace zov
