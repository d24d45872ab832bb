#pragma once

#include <QObject>
#include <utility>

namespace qd {

// Non-template base so that the one `changed` signal can be connected to.
class StateHolderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// Owns one immutable state value. Every change replaces the whole value and
// announces it once, so watchers never see a half-updated state.
template <typename State>
class StateHolder : public StateHolderBase {
public:
    explicit StateHolder(State initial = State{}, QObject* parent = nullptr)
        : StateHolderBase(parent), m_state(std::move(initial)) {}

    const State& state() const { return m_state; }

protected:
    void setState(State next)
    {
        m_state = std::move(next);
        Q_EMIT changed();
    }

private:
    State m_state;
};

// A derived value: it announces a change only when the new value differs
// from the one it holds, so its watchers are not woken for nothing.
template <typename T>
class DistinctValueHolder : public StateHolder<T> {
public:
    explicit DistinctValueHolder(T initial = T{}, QObject* parent = nullptr)
        : StateHolder<T>(std::move(initial), parent) {}

    const T& value() const { return this->state(); }
    void update(T next)
    {
        if (!(next == this->state()))
            this->setState(std::move(next));
    }
};

} // namespace qd
