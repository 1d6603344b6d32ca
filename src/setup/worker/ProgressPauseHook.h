#pragma once
// What the worker's pause and resume do to the set-up pages' shared progress timer. The pages give
// the timer's pause and resume; without a hook nothing is paused. Called on the main thread.

class ProgressPauseHook {
public:
    virtual ~ProgressPauseHook() = default;
    virtual void pause() = 0;
    virtual void resume() = 0;
};
