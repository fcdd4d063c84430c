#include "app/cd/cddb/cddb_client_ref.h"

CCDDBClientRef::CCDDBClientRef() : CCDDBClientRef(new CCDDBClient) {}

CCDDBClientRef::CCDDBClientRef(CCDDBClient* client) : record_(new Record{1, client}) {}

CCDDBClientRef::CCDDBClientRef(const CCDDBClientRef& other) : record_(other.record_)
{
    ++record_->count;
}

CCDDBClientRef& CCDDBClientRef::operator=(const CCDDBClientRef& other)
{
    if (record_ != other.record_) {
        ++other.record_->count;
        Drop();
        record_ = other.record_;
    }
    return *this;
}

CCDDBClientRef::~CCDDBClientRef()
{
    Drop();
}

CCDDBClient* CCDDBClientRef::GetClient() const
{
    return record_->client;
}

void CCDDBClientRef::DeleteClient()
{
    delete record_->client;
    record_->client = nullptr;
}

int CCDDBClientRef::ShareCount() const
{
    return record_->count;
}

void CCDDBClientRef::Drop()
{
    if (--record_->count == 0) {
        delete record_->client;
        delete record_;
    }
    record_ = nullptr;
}
