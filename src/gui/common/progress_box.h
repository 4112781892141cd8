#pragma once

#include <functional>

class JobRunner;
class QProgressDialog;
class QString;
class QWidget;

/**
 * Shows a window-modal progress box over `window` while the runner's job runs: the window goes
 * on painting, but no command can start on a half-done state meanwhile. `tick` updates the box
 * ten times a second; its Cancel cancels the job; the box goes when the job ends.
 */
void show_progress_box(QWidget* window, JobRunner* runner, const QString& title,
                       const std::function<void(QProgressDialog&)>& tick);
