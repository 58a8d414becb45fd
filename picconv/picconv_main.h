// picconv: converts an Infocom MG1/EG1 picture file into one GIF file per picture.
#pragma once

// Runs the whole program on its command line and returns the exit status.
int run_picconv(int argc, char** argv);
