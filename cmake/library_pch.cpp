// The translation unit whose compile makes the libraries' precompiled header
// (cmake/Kolvo.cmake, kolvo_library_pch); it holds no code of its own.
