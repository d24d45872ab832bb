#pragma once

#include <QThreadPool>

#include <utility>

namespace qd {

// Sets how the allocator gives freed memory back; called once at start.
// Left to itself, it raises the free size the top of a heap must reach
// before it is given back each time a big block is freed (to 48 MiB after
// a 24 MiB list), and no trim reaches the top of a worker thread's heap: a
// project's list ordered on a worker (13 MiB at 50 000 rows) then stayed
// resident once freed. Fixed limits keep blocks of up to 32 MiB in the
// heaps, as the raised limit did, and give back a free top above 4 MiB as
// soon as it forms.
void configureAllocator();

// Gives the pages of freed memory back to the system, in every thread's
// heap. The allocator keeps freed blocks (tens of MiB once a big project's
// rows are let go) until told; this takes a few milliseconds.
void returnFreedMemory();

enum class FreedPages { GiveBack, Keep };

// Drops `what` on a worker thread and by default gives the freed pages back
// there: a trim made on the window's thread before the worker has finished
// would leave what the worker frees held. Frequent small drops keep them:
// a trim locks every heap while it walks them.
template <typename T>
void freeAside(T what, FreedPages pages = FreedPages::GiveBack)
{
    QThreadPool::globalInstance()->start([what = std::move(what), pages]() mutable {
        { [[maybe_unused]] T dropped = std::move(what); }
        if (pages == FreedPages::GiveBack)
            returnFreedMemory();
    });
}

} // namespace qd
