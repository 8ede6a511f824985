#pragma once

#include "Lv2Host.h"
#include "UridMap.h"

#include <lilv/lilv.h>

#include <string>

namespace zbhost
{

// Owns a lilv node and frees it when it goes.
class Node
{
public:
    explicit Node (LilvNode* n = nullptr) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (Node&& other) noexcept : node (other.node) { other.node = nullptr; }
    Node& operator= (Node&&) = delete;
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;

    const LilvNode* get() const { return node; }
    explicit operator bool() const { return node != nullptr; }
    std::string str() const { return node != nullptr ? lilv_node_as_string (node) : ""; }

private:
    LilvNode* node;
};

// The lilv world and the URID map, shared by the host and every instance it creates: a plug-in's
// library stays loaded through the world until its last instance is gone.
struct Lv2Host::State
{
    State();
    ~State();
    State (const State&) = delete;
    State& operator= (const State&) = delete;

    Node uri (const char* text) const { return Node (lilv_new_uri (world, text)); }
    const LilvPlugin* findPlugin (const std::string& uri) const;

    LilvWorld* world;
    UridMap urids;
};

} // namespace zbhost
