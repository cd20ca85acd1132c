#pragma once

class Report;

// The login against a server whose link is silent (a stopped link proxy): how soon the window is
// there, the longest the GUI thread is held while the attempt counts down, and the blocking
// probe it replaced.
void BenchSilentLogin(Report &report);
