#pragma once

class AppDelegate;

// Hooks for the launch and memory benchmarks, off unless JR_LAUNCH_PROBE is set.
// Once the news list has painted with rows it prints "list-painted" on stdout;
// "exit" then quits, "stay" keeps running and reads commands on stdin: "open"
// opens an article and prints "article-shown" once its body is shown; "scroll"
// scrolls the news list past its carousel, "tab1" shows the open-class tab,
// "resize" makes the window 500 x 700 and "minimise" minimises it, each answered
// with "done".
void installLaunchProbe(AppDelegate *delegate);
