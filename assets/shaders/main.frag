// Textures hold premultiplied colour; the result is blended with ONE, ONE_MINUS_SRC_ALPHA (or
// added with ONE, ONE). The colour scale tints and fades, the colour add brightens what is drawn.
uniform sampler2D tex0;
uniform vec4 colorScale;
uniform vec4 colorAdd;

varying vec4 colorScaleV;
varying vec4 colorAddV;
varying vec2 texc0;

void main()
{
    vec4 t = texture2D(tex0, texc0);
    vec4 scale = colorScaleV * colorScale;
    vec3 add = (colorAddV.rgb + colorAdd.rgb) * t.a;
    gl_FragColor = vec4((t.rgb * scale.rgb + add) * scale.a, t.a * scale.a);
}
