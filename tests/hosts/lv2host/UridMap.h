#pragma once

#include <lv2/urid/urid.h>

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zbhost
{

// The URID map and unmap features handed to plug-ins: ids start at 1 and never change.
// Plug-ins may map from any thread, so every call takes the lock.
class UridMap
{
public:
    UridMap();
    UridMap (const UridMap&) = delete;
    UridMap& operator= (const UridMap&) = delete;

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map* mapFeature() { return &mapData; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

private:
    mutable std::mutex lock;
    std::unordered_map<std::string, LV2_URID> ids;
    std::deque<std::string> uris; // a deque keeps the strings handed out by unmap in place
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

} // namespace zbhost
