/*
 * Implements the supervisor as one process-wide object worked on under ring 0. A driver registers
 * and receives the linkage routines; AnnounceAdapter then sends it event packets, during which it
 * creates its DDB and inserts itself into the DCBs' call-down chains. A request enters through
 * InternalRequest or SendAsync, starts at the front of the physical DCB's chain and finishes as
 * its call-backs are popped one by one. Calls queued by ScheduleDeferred are run by a thread
 * waiting in InternalRequest or by RunDeferred.
 */
#include "platform/vxd/ios.h"

#include "platform/vxd/linear_memory.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace vxd {
namespace {

constexpr DWORD kMaxIopSize = 0x10000;

struct Registered {
    Drp* drp;
    std::string name;
    std::vector<WORD> events;
};

struct Adapter {
    Registered* driver;
    Ddb* ddb;
    DWORD devnode;
    std::vector<Dcb*> dcbs;
};

struct Supervisor {
    std::recursive_mutex ring0;
    // The _any variant is needed because waiters release a recursive mutex, which
    // std::condition_variable cannot do.
    std::condition_variable_any changed;
    std::deque<std::function<void()>> deferred;
    bool hold = false;

    Ilb ilb;
    // The unique_ptr lists own the objects. Adapters, drive letters and chains refer to them by
    // plain pointer, which stays valid when a list grows.
    std::vector<std::unique_ptr<Registered>> drivers;
    std::vector<std::unique_ptr<Dcb>> dcbs;
    std::vector<std::unique_ptr<Ddb>> ddbs;
    std::map<DWORD, std::unique_ptr<Iop>> iops;
    std::vector<Adapter> adapters;
    std::map<char, Dcb*> drives;   // logical DCBs by letter
    std::map<DWORD, DWORD> parents;
    std::map<DWORD, DWORD> pdoDevnodes;
    std::multiset<WORD> failNext;
    Ddb* lastCreatedDdb = nullptr;
    DWORD nextDcbHandle = 1;
};

Supervisor& Ios()
{
    static Supervisor* s = new Supervisor;
    return *s;
}

std::string TrimmedName(const char* field, size_t size)
{
    // The field is fixed in size and may lack a terminator, hence strnlen; blank padding is then
    // cut off.
    std::string name(field, strnlen(field, size));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

bool Fails(WORD func)
{
    Supervisor& s = Ios();
    auto it = s.failNext.find(func);
    if (it == s.failNext.end())
        return false;
    // Erasing by iterator removes a single entry, so two FailNextIsp calls for one function fail
    // its next two requests.
    s.failNext.erase(it);
    return true;
}

void ServiceProvider(IspPacket& p)
{
    Supervisor& s = Ios();
    p.result = 0;
    if (Fails(p.func)) {
        p.result = 1;
        return;
    }
    switch (p.func) {
    case ISP_CREATE_DDB: {
        auto ddb = std::make_unique<Ddb>();
        ddb->portSize = p.size;
        // At least one byte is allocated, so a port size of 0 still gets memory to map. The
        // trailing () zeroes it.
        ddb->storage.reset(new uint8_t[std::max<DWORD>(p.size, 1)]());
        ddb->address = MapLinear(ddb->storage.get(), std::max<DWORD>(p.size, 1));
        if (ddb->address == 0) {
            p.result = 1;
            return;
        }
        p.ddb = ddb.get();
        // AnnounceAdapter reads this to learn which DDB the port driver made while handling its
        // initialise event.
        s.lastCreatedDdb = ddb.get();
        s.ddbs.push_back(std::move(ddb));
        return;
    }
    case ISP_CREATE_IOP: {
        // The IOR area must lie within the block: size 188 admits delta 100 (100 + 88), but not
        // 104. The sum is taken in 64 bits, as in 32 a delta of 0xFFFFFFF0 would wrap to 72 and
        // pass. The IOR is accessed in place, so its offset must be a multiple of 4.
        if (p.size > kMaxIopSize || uint64_t(p.delta) + kIorAreaSize > p.size || p.delta % 4 != 0) {
            p.result = 1;
            return;
        }
        auto iop = std::make_unique<Iop>();
        iop->size = p.size;
        iop->iorOffset = p.delta;
        iop->block.reset(new uint8_t[p.size]());
        iop->address = MapLinear(iop->block.get(), p.size);
        if (iop->address == 0) {
            p.result = 1;
            return;
        }
        p.iop = iop.get();
        s.iops[iop->address] = std::move(iop);
        return;
    }
    case ISP_DEALLOC_MEM: {
        // Only the exact start of an IOP block is accepted. It is unmapped before the erase, which
        // frees the memory behind it.
        auto it = s.iops.find(p.address);
        if (it == s.iops.end()) {
            p.result = 1;
            return;
        }
        UnmapLinear(p.address);
        s.iops.erase(it);
        return;
    }
    case ISP_INSERT_CALLDOWN:
        if (!p.dcb || !p.routine) {
            p.result = 1;
            return;
        }
        // A driver configuring a DCB again keeps its one place in the chain.
        for (const CallDownEntry& e : p.dcb->chain)
            if (e.routine == p.routine && e.refData == p.refData)
                return;
        // The newest entry goes to the front and is called first: inserting A, then B gives the
        // chain B, A.
        p.dcb->chain.insert(p.dcb->chain.begin(),
                            CallDownEntry{p.routine, p.refData, p.expansion, p.calldownFlags, p.loadGroup});
        p.dcb->expansionLength += p.expansion;
        return;
    case ISP_GET_DCB: {
        // Drive 3 looks up 'D'; numbers from 26 up fail like a letter without a DCB. The result is
        // the logical DCB, whose own chain is empty.
        auto it = p.drive < 26 ? s.drives.find(char('A' + p.drive)) : s.drives.end();
        if (it == s.drives.end()) {
            p.result = 1;
            return;
        }
        p.dcb = it->second;
        return;
    }
    default:
        p.result = 1;
    }
}

void InternalCriteria(Iop& iop)
{
    Ior& ior = iop.ior();
    // The list's place is directly behind the IOR area: with the IOR at 100, 188 bytes into the
    // block. Only the address is set, the entries are not filled in, and an address already
    // present is kept.
    if (ior.transferCount != 0 && ior.sgdList == 0)
        ior.sgdList = iop.address + iop.iorOffset + kIorAreaSize;
}

void StartDown(Iop& iop, Dcb& dcb)
{
    // Requests to a logical DCB run on its physical one, which holds the chain and the queue.
    Dcb& physical = dcb.physical ? *dcb.physical : dcb;
    iop.target = &physical;
    iop.level = 0;
    iop.done = false;
    // With nobody to serve it the IOP completes at once, so call-backs must be in place before
    // this function is called.
    if (physical.chain.empty()) {
        iop.ior().status = IORS_INVALID_COMMAND;
        Ios().ilb.complete(iop);
        return;
    }
    physical.chain.front().routine(iop);
}

void InternalRequest(Iop& iop, Dcb& dcb)
{
    Supervisor& s = Ios();
    // Pushed first, so it lies below the call-backs the drivers add and runs last. notify_all is
    // used because several requests may wait on the one condition, each checking its own IOP.
    iop.callbacks.push_back([](Iop& done) {
        done.done = true;
        Ios().changed.notify_all();
    });
    StartDown(iop, dcb);
    // The caller blocks here as on the real system; completions come as deferred calls, run by any
    // waiting thread (or by the test when they are held).
    while (!iop.done) {
        if (!s.hold && !s.deferred.empty()) {
            // Taken off the queue before it runs, since the call may itself queue or run others.
            auto call = std::move(s.deferred.front());
            s.deferred.pop_front();
            call();
            continue;
        }
        // wait() unlocks the recursive mutex just once, so ring 0 is given up only if this thread
        // holds it a single time.
        s.changed.wait(s.ring0);
    }
}

void Enqueue(Iop& iop)
{
    if (iop.target)
        iop.target->queue.push_back(&iop);
}

Iop* Dequeue(Dcb& dcb)
{
    // Looks at the queue of the DCB it is given, so that has to be the physical one, where Enqueue
    // puts the IOPs.
    if (dcb.queue.empty())
        return nullptr;
    Iop* iop = dcb.queue.front();
    dcb.queue.pop_front();
    return iop;
}

void Complete(Iop& iop)
{
    if (iop.callbacks.empty())
        return;
    // Moved out and popped before the call, so the call-back can complete the next level or free
    // the IOP.
    auto callback = std::move(iop.callbacks.back());
    iop.callbacks.pop_back();
    callback(iop);
}

Registered* DriverNamed(const char* name)
{
    for (auto& d : Ios().drivers)
        if (d->name == name)
            return d.get();
    return nullptr;
}

WORD Send(Registered& driver, AepPacket& packet)
{
    driver.events.push_back(packet.func);
    // The result starts as 0, which is AEP_SUCCESS, so a driver that ignores an event counts as
    // having accepted it.
    packet.loadGroup = BYTE(driver.drp->loadGroup);
    driver.drp->aep(packet);
    return packet.result;
}

void Broadcast(AepPacket packet)
{
    for (auto& d : Ios().drivers) {
        // Each driver gets a fresh copy, so one driver's changes do not reach the next. The
        // results are dropped.
        AepPacket copy = packet;
        Send(*d, copy);
    }
}

}  // namespace

thread_local int t_ring0Depth = 0;

Ring0::Ring0()
{
    Ios().ring0.lock();
    ++t_ring0Depth;
}

Ring0::~Ring0()
{
    --t_ring0Depth;
    Ios().ring0.unlock();
}

void ScheduleDeferred(std::function<void()> call)
{
    Ring0 ring0;
    Ios().deferred.push_back(std::move(call));
    Ios().changed.notify_all();
}

int RunDeferred(int limit)
{
    Ring0 ring0;
    Supervisor& s = Ios();
    int ran = 0;
    // Calls queued by the running ones count too, up to the limit. The hold flag is not consulted
    // here.
    while (ran < limit && !s.deferred.empty()) {
        auto call = std::move(s.deferred.front());
        s.deferred.pop_front();
        call();
        ++ran;
    }
    return ran;
}

void IOS_Register(Drp& drp)
{
    Ring0 ring0;
    Supervisor& s = Ios();
    if (std::memcmp(drp.eyeCatcher, "XXXXXXXX", 8) != 0 || !drp.aep || !drp.ilb) {
        drp.result = DRP_FAIL;
        return;
    }
    s.ilb = Ilb{ServiceProvider, InternalCriteria, InternalRequest, Enqueue, Dequeue, Complete};
    *drp.ilb = s.ilb;
    // The Drp is kept by pointer and its aep is called for later events, so it must outlive the
    // registration; the name is copied.
    s.drivers.push_back(std::make_unique<Registered>(Registered{&drp, TrimmedName(drp.name, sizeof drp.name), {}}));
    drp.result = DRP_REMAIN_RESIDENT;
}

Iop* IopAt(DWORD address)
{
    auto& iops = Ios().iops;
    auto it = iops.find(address);
    return it == iops.end() ? nullptr : it->second.get();
}

DWORD _CONFIGMG_Get_Parent(DWORD* parent, DWORD devnode, DWORD)
{
    auto& parents = Ios().parents;
    auto it = parents.find(devnode);
    if (!parent || it == parents.end())
        return CR_NO_SUCH_DEVNODE;
    *parent = it->second;
    return CR_SUCCESS;
}

DWORD NtKernPhysicalDeviceObjectToDevNode(DWORD pdo)
{
    auto& map = Ios().pdoDevnodes;
    auto it = map.find(pdo);
    return it == map.end() ? 0 : it->second;
}

namespace test {

WORD AnnounceAdapter(const char* portName, const AdapterSetup& setup)
{
    Ring0 ring0;
    Supervisor& s = Ios();
    Registered* port = DriverNamed(portName);
    if (!port)
        return AEP_FAILURE;
    AepPacket init;
    init.func = AEP_INITIALIZE;
    init.devnode = setup.devnode;
    // Cleared so that a DDB left from an earlier adapter is not taken for this one's.
    s.lastCreatedDdb = nullptr;
    if (WORD result = Send(*port, init); result != AEP_SUCCESS)
        return result;
    if (!s.lastCreatedDdb)
        return AEP_FAILURE;
    s.adapters.push_back(Adapter{port, s.lastCreatedDdb, setup.devnode, {}});
    // An index, because the vector may grow and move its elements while a driver's request waits
    // with ring 0 given up.
    size_t adapterIndex = s.adapters.size() - 1;
    // The port driver sets highLun in the initialise packet, and the bound is inclusive: 3 means
    // LUNs 0 to 3.
    for (unsigned lun = 0; lun <= init.highLun; ++lun) {
        auto dcb = std::make_unique<Dcb>();
        dcb->handle = s.nextDcbHandle++;
        dcb->physical = dcb.get();
        dcb->lun = BYTE(lun);
        dcb->unit = WORD(lun);
        dcb->devnode = setup.devnode;
        Dcb* physical = dcb.get();
        s.dcbs.push_back(std::move(dcb));

        // The DCB is configured (the port driver joins its chain), probed, and configured again
        // when a device answered; a LUN without a device is unconfigured and dropped.
        AepPacket config;
        config.func = AEP_CONFIG_DCB;
        config.ddb = s.adapters[adapterIndex].ddb;
        config.dcb = physical;
        Broadcast(config);
        AepPacket inquiry;
        inquiry.func = AEP_DEVICE_INQUIRY;
        inquiry.ddb = s.adapters[adapterIndex].ddb;
        inquiry.dcb = physical;
        if (Send(*port, inquiry) != AEP_SUCCESS) {
            AepPacket unconfig = config;
            unconfig.func = AEP_UNCONFIG_DCB;
            Broadcast(unconfig);
            continue;
        }
        Broadcast(config);
        s.adapters[adapterIndex].dcbs.push_back(physical);

        char letter = lun < setup.letters.size() ? setup.letters[lun] : 0;
        if (letter != 0) {
            // Copied after the second configuration, so it carries what the drivers have filled in
            // by then. Chain and queue are emptied because requests use the physical DCB's.
            auto logical = std::make_unique<Dcb>(*physical);
            logical->handle = s.nextDcbHandle++;
            logical->physical = physical;
            logical->chain.clear();
            logical->queue.clear();
            s.drives[letter] = logical.get();
            s.dcbs.push_back(std::move(logical));
        }
    }
    AepPacket boot;
    boot.func = AEP_BOOT_COMPLETE;
    boot.ddb = s.adapters[adapterIndex].ddb;
    return Send(*port, boot);
}

void RemoveAdapter(const char* portName, DWORD devnode)
{
    Ring0 ring0;
    Supervisor& s = Ios();
    for (auto it = s.adapters.begin(); it != s.adapters.end(); ++it) {
        if (it->devnode != devnode || it->driver->name != portName)
            continue;
        for (Dcb* dcb : it->dcbs) {
            AepPacket unconfig;
            unconfig.func = AEP_UNCONFIG_DCB;
            unconfig.ddb = it->ddb;
            unconfig.dcb = dcb;
            Broadcast(unconfig);
            // The letters go, but the DCB objects stay in the supervisor's list until Reset, so
            // pointers to them remain valid.
            std::erase_if(s.drives, [dcb](const auto& entry) { return entry.second->physical == dcb; });
        }
        AepPacket uninit;
        uninit.func = AEP_UNINITIALIZE;
        uninit.ddb = it->ddb;
        Send(*it->driver, uninit);
        // The erase invalidates the iterator, so the loop ends here, after the first match.
        s.adapters.erase(it);
        return;
    }
}

Dcb* DcbOfDrive(char letter)
{
    Ring0 ring0;
    auto& drives = Ios().drives;
    auto it = drives.find(letter);
    return it == drives.end() ? nullptr : it->second->physical;
}

void FailNextIsp(WORD func)
{
    Ring0 ring0;
    Ios().failNext.insert(func);
}

void SendAsync(Iop& iop, Dcb& dcb, std::function<void(Iop&)> onDone)
{
    Ring0 ring0;
    // onDone may run before this function returns, if the chain completes the IOP at once or is
    // empty.
    iop.callbacks.push_back(std::move(onDone));
    StartDown(iop, dcb);
}

void HoldDeferred(bool hold)
{
    Ring0 ring0;
    Ios().hold = hold;
    // Wakes waiting requests, so that they take up the queued calls once the hold is lifted.
    Ios().changed.notify_all();
}

int PendingDeferred()
{
    Ring0 ring0;
    return int(Ios().deferred.size());
}

int LiveIops()
{
    Ring0 ring0;
    return int(Ios().iops.size());
}

std::vector<WORD> EventsSeenBy(const char* name)
{
    Ring0 ring0;
    Registered* d = DriverNamed(name);
    return d ? d->events : std::vector<WORD>{};
}

void AddDevnode(DWORD devnode, DWORD parent)
{
    Ring0 ring0;
    Ios().parents[devnode] = parent;
}

void AddPhysicalDeviceObject(DWORD pdo, DWORD devnode)
{
    Ring0 ring0;
    Ios().pdoDevnodes[pdo] = devnode;
}

void Reset()
{
    Ring0 ring0;
    Supervisor& s = Ios();
    // Drivers get no events here and queued calls are dropped without running. Linear addresses
    // are unmapped before the memory behind them is freed.
    s.drivers.clear();
    s.adapters.clear();
    s.drives.clear();
    s.dcbs.clear();
    for (auto& ddb : s.ddbs)
        UnmapLinear(ddb->address);
    s.ddbs.clear();
    for (auto& [address, iop] : s.iops)
        UnmapLinear(address);
    s.iops.clear();
    s.deferred.clear();
    s.parents.clear();
    s.pdoDevnodes.clear();
    s.failNext.clear();
    s.hold = false;
    s.nextDcbHandle = 1;
}

}  // namespace test
}  // namespace vxd
