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

} // namespace qd
