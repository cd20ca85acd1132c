#pragma once

// Buffers of a long list (a million keys, a column's values) go back to the system the moment
// they are freed. By default the C library keeps a freed large buffer in its heap after the
// first few, so a list that grows its columns holds the outgrown copies too: a third more
// memory at a million rows, and none of it returned when the list closes. Called once at start.
void ReturnLargeBuffersToTheSystem();
