// Run-time options every fuzz target starts with.
//
// ASan clears the shadow of a large stack object (each run's Screen) by
// handing its pages back to the system whenever they happen to span whole
// pages, which depends on where the stack starts (the length of the command
// line and the environment), and then takes a page fault for each of them
// on the next input: a third more time per input. Clearing them in place
// checks exactly the same.
extern "C" const char* __asan_default_options() { return "clear_shadow_mmap_threshold=4194304"; }
