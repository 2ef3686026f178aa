#pragma once

class AppDelegate;

// Hooks for the launch and memory benchmarks, off unless JR_LAUNCH_PROBE is set.
// Once the news list has painted with rows it prints "list-painted" on stdout;
// "exit" then quits, "stay" keeps running and reads commands on stdin: "open"
// opens an article and prints "article-shown" once its body is shown; "scroll"
// scrolls the news list past its carousel, "tab1" shows the open-class tab,
// "resize" makes the window 500 x 700 and "minimise" minimises it, each answered
// with "done".
//
// Before "list-painted" it prints where the launch went: "launch-moments" with the
// moments marked on the way (milliseconds on the monotonic clock, to set beside the
// moment the process was started), and "launch-usage" with the processor time of the
// process so far (every thread, and any process it waited for) and its page faults.
void installLaunchProbe(AppDelegate *delegate);

// Notes a moment of the launch under a name (a string literal) for the probe. Cheap
// enough to leave in: one clock read, no allocation; moments after the first paint
// are not kept.
void markLaunch(const char *moment);
