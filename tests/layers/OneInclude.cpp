// One include, named by the command line (-DLAYER_HEADER="..."), preprocessed with the include
// path of one layer: whether that layer can see the header.
#include LAYER_HEADER
