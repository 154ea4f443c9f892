// Positions arrive transformed on the CPU; "matrix" is the identity for batched geometry and the
// full transform for buffers drawn as they are.
uniform mat4 matrix;

attribute vec3 vPos;
attribute vec4 vColorScale;
attribute vec4 vColorAdd;
attribute vec2 vTexc0;

varying vec4 colorScaleV;
varying vec4 colorAddV;
varying vec2 texc0;

void main()
{
    colorScaleV = vColorScale;
    colorAddV = vColorAdd;
    texc0 = vTexc0;
    gl_Position = matrix * vec4(vPos, 1.0);
}
