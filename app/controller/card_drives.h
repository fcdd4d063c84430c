// The memory card drives that have arrived, by drive number (1 = A:), each with its card device number and
// the cookie of its card content source (0: not open), and which of them is in use.
#pragma once

#include <map>

class CCardDriveMap {
public:
    struct Entry {
        int device = 0;
        int cookie = 0;
    };

    // Replaces any entry of the drive by a new one with a closed source; the drive becomes current.
    // Only the low 16 bits of the event's device value name the device.
    void Arrive(int device, int drive);
    // Erases the drive's entry (its old contents in `removed` when given); the smallest drive left becomes
    // current, none -1. False when the drive had no entry.
    bool Remove(int drive, Entry* removed);
    Entry* Find(int drive);
    const Entry* Find(int drive) const;
    // The current drive's entry; null when there is no current drive or it has no entry.
    Entry* Current() { return Find(current_); }
    int CurrentDrive() const { return current_; }
    bool Empty() const { return drives_.empty(); }
    const std::map<int, Entry>& Drives() const { return drives_; }

private:
    std::map<int, Entry> drives_;
    int current_ = -1;
};
