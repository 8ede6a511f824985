#pragma once

#include "processor/ZBProcessor.h"

#include <memory>
#include <string>
#include <vector>

namespace zbfuzz
{
// Every parameter's plain value in host order (what a session stores), and the program.
struct Snapshot
{
    std::vector<float> values;
    int program = 0;

    bool operator== (const Snapshot& other) const { return values == other.values && program == other.program; }
    bool operator!= (const Snapshot& other) const { return ! (*this == other); }
};

Snapshot snapshot (ZBProcessor& processor);

// A processor away from every default (program 3, unit settings moved, A and B apart, link off), so a
// change of any kind shows.
std::unique_ptr<ZBProcessor> baselineProcessor();

// One processor kept for the whole run, brought to the baseline's settings and program by a restore.
ZBProcessor& baselineSubject();

// Delivers what the processor posted to the message loop (the link's copy of A onto B).
void deliverMessages();

// Judges the processor after an input: every value finite and in range; unchanged when the input
// was to be refused; and what it then saves restores into another processor to exactly its settings.
std::string checkOutcome (const Snapshot& before, ZBProcessor& processor, bool mustBeUnchanged);
} // namespace zbfuzz
