#pragma once

#include <QThreadPool>

#include <memory>
#include <tuple>
#include <utility>

namespace qd {

// Sets up the allocator once at start, before any other thread runs: every
// thread allocates from one heap. With a heap per thread, a project's rows
// renumbered on a worker (13 MiB at 50 000 rows) could gather, once freed,
// at the top of that thread's heap, which no trim reaches and which the
// allocator keeps below a limit it raises as big blocks are freed (48 MiB
// after a 24 MiB list): they stayed resident for good. Our workers
// allocate little while the window's thread does, so they rarely wait.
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

// From this many rows, what held a list of rows goes to a worker when it is
// let go of: freeing 50 000 rows takes tens of milliseconds.
inline constexpr qsizetype kDropAsideRows = 2000;

// Drops what held `rows` rows: on a worker from kDropAsideRows on, here and
// now below that.
template <typename... Held>
void dropRowsAside(qsizetype rows, FreedPages pages, Held... held)
{
    if (rows >= kDropAsideRows)
        freeAside(std::make_shared<std::tuple<Held...>>(std::move(held)...), pages);
}

} // namespace qd
