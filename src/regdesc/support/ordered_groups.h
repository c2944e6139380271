// The skeleton of every loop over regions: consecutive items cut into groups, the groups
// shared among threads, and each group reported in item order as soon as it and every
// group before it are done. Whatever the reports write comes out as one thread working
// through the items in order would write it, for every thread count.
#pragma once

#include <cstddef>
#include <functional>

namespace regdesc {

// Items first .. last - 1 of one group.
using GroupWork = std::function<void(std::size_t group, std::size_t first, std::size_t last)>;

// The number of groups of groupSize items (the last one may be shorter) that items make.
std::size_t groupCount(std::size_t items, std::size_t groupSize);

// Runs work for every group on up to threads threads (1 or less: the calling thread),
// and report for every group in group order, one report at a time. report may be empty.
void runGroupsInOrder(int threads, std::size_t items, std::size_t groupSize, const GroupWork& work,
                      const GroupWork& report);

}  // namespace regdesc
