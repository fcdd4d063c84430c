/*
 * Keeps the entries in a map ordered by drive number, beside the number of the drive in use.
 * Arrivals and removals both move that number; lookups leave it alone.
 */
#include "app/controller/card_drives.h"

void CCardDriveMap::Arrive(int device, int drive)
{
    drives_.erase(drive);
    drives_[drive] = Entry{device & 0xFFFF, 0};
    current_ = drive;
}

bool CCardDriveMap::Remove(int drive, Entry* removed)
{
    const auto found = drives_.find(drive);
    const bool had = found != drives_.end();
    if (had) {
        if (removed != nullptr)
            *removed = found->second;
        drives_.erase(found);
    }
    // The choice is made anew on each removal: with drives 5, 6 and 7 and 7 in use, removing 6
    // makes 5 current.
    current_ = drives_.empty() ? -1 : drives_.begin()->first;
    return had;
}

CCardDriveMap::Entry* CCardDriveMap::Find(int drive)
{
    const auto found = drives_.find(drive);
    return found == drives_.end() ? nullptr : &found->second;
}

const CCardDriveMap::Entry* CCardDriveMap::Find(int drive) const
{
    const auto found = drives_.find(drive);
    return found == drives_.end() ? nullptr : &found->second;
}
