// The counted holder in which every user keeps its CDDB client: copies share one record {count, client};
// the last holder to go deletes the client and then the record.
#pragma once

#include "app/cd/cddb/cddb_client.h"

class CCDDBClientRef {
public:
    // A holder of a new client, or of the given one (may be null); it owns the client.
    CCDDBClientRef();
    explicit CCDDBClientRef(CCDDBClient* client);
    CCDDBClientRef(const CCDDBClientRef& other);
    CCDDBClientRef& operator=(const CCDDBClientRef& other);
    ~CCDDBClientRef();

    CCDDBClient* GetClient() const;
    // Deletes the client now; every holder of the record then holds none.
    void DeleteClient();
    int ShareCount() const;

private:
    struct Record {
        int count;
        CCDDBClient* client;
    };
    void Drop();

    Record* record_;
};
