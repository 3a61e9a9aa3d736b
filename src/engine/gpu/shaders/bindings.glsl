// Bind-group numbers shared by every renderer shader (the C++ side mirrors them).
#ifndef KELVA_BINDINGS_GLSL
#define KELVA_BINDINGS_GLSL
#define VIEW_BIND_GROUP 0
#define MESH_BIND_GROUP 1
#define MATERIAL_BIND_GROUP 2
#endif
