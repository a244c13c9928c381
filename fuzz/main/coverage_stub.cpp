// Build-time tools (generators, converters) link libraries compiled with the
// fuzz build's coverage hook but not the fuzz driver that counts it: this
// empty hook lets them link and run, counting nothing.
extern "C" void __sanitizer_cov_trace_pc() {}
