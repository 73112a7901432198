// Draws the Java2D test movies twice: into SWF files through FreeHEP's
// SWFGraphics2D, and into one PNG per frame through Java2D's own
// anti-aliased renderer, from the very same drawing calls.
//
//   java MakeMovies OUTDIR
//
// writes OUTDIR/NAME.swf and OUTDIR/NAME/frame-NN.png for every movie.
// SWFGraphics2D writes one picture; a movie of several frames is made by
// ending each frame with a ShowFrame tag and removing the frame's objects
// from the display list before the next frame is drawn, written with
// FreeHEP's own tag classes into the writer's stream.

import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Dimension;
import java.awt.Font;
import java.awt.GradientPaint;
import java.awt.Graphics2D;
import java.awt.Polygon;
import java.awt.RenderingHints;
import java.awt.geom.AffineTransform;
import java.awt.geom.Arc2D;
import java.awt.geom.Ellipse2D;
import java.awt.geom.GeneralPath;
import java.awt.geom.Line2D;
import java.awt.geom.Rectangle2D;
import java.awt.geom.RoundRectangle2D;
import java.awt.image.BufferedImage;
import java.io.File;
import java.lang.reflect.Field;
import java.util.Properties;
import javax.imageio.ImageIO;

import org.freehep.graphicsbase.util.Value;
import org.freehep.graphicsio.AbstractVectorGraphicsIO;
import org.freehep.graphicsio.swf.RemoveObject2;
import org.freehep.graphicsio.swf.SWFGraphics2D;
import org.freehep.graphicsio.swf.SWFOutputStream;
import org.freehep.graphicsio.swf.ShowFrame;

public class MakeMovies {
    // The picture moviecap makes: the stage stretched to fill it.
    static final int PICTURE = 256;

    interface Frame {
        void draw(Graphics2D g, int frame);
    }

    // Whether strokes of the movie being written become SWF line styles.
    // The writer itself makes them filled areas around the outline, and
    // line styles only for hairlines (width 0); setStroke decides anew.
    static boolean asLineStyles;

    // Sets a stroke of the given width, cap and join. The writer's line
    // styles keep the width but not the cap and join (they come out
    // round), so a movie written with line styles draws round ones.
    static void stroke(Graphics2D g, float width, int cap, int join) {
        if (asLineStyles) {
            cap = BasicStroke.CAP_ROUND;
            join = BasicStroke.JOIN_ROUND;
        }
        g.setStroke(new BasicStroke(width, cap, join));
        if (asLineStyles && g instanceof SWFGraphics2D) {
            try {
                Field fillStroke = SWFGraphics2D.class.getDeclaredField("fillStroke");
                fillStroke.setAccessible(true);
                fillStroke.setBoolean(g, false);
            } catch (ReflectiveOperationException e) {
                throw new RuntimeException(e);
            }
        }
    }

    static void background(Graphics2D g, int width, int height, Color color) {
        g.setColor(color);
        g.fill(new Rectangle2D.Double(0, 0, width, height));
    }

    // Filled shapes on a stage that is not square.
    static void filled(Graphics2D g, int frame) {
        background(g, 320, 240, new Color(20, 30, 70));
        g.setColor(new Color(230, 40, 40));
        g.fill(new Rectangle2D.Double(20, 20, 100, 70));
        g.setColor(new Color(40, 200, 80));
        g.fill(new Ellipse2D.Double(150, 20, 140, 90));
        g.setColor(new Color(250, 200, 30));
        g.fill(new RoundRectangle2D.Double(20, 120, 120, 90, 40, 40));
        Polygon star = new Polygon();
        for (int i = 0; i < 10; i++) {
            double r = i % 2 == 0 ? 60 : 25, a = Math.PI * i / 5 - Math.PI / 2;
            star.addPoint((int) Math.round(230 + r * Math.cos(a)), (int) Math.round(170 + r * Math.sin(a)));
        }
        g.setColor(new Color(90, 160, 255));
        g.fill(star);
        g.setColor(new Color(255, 255, 255, 128));
        g.fill(new Ellipse2D.Double(90, 70, 120, 120));
    }

    // Outlines of several widths, caps and joins, curves and arcs.
    static void stroked(Graphics2D g, int frame) {
        background(g, 256, 256, Color.WHITE);
        g.setColor(Color.BLACK);
        stroke(g, 2, BasicStroke.CAP_SQUARE, BasicStroke.JOIN_MITER);
        g.draw(new Rectangle2D.Double(20, 20, 90, 60));
        g.setColor(new Color(200, 0, 0));
        stroke(g, 8, BasicStroke.CAP_ROUND, BasicStroke.JOIN_ROUND);
        g.draw(new Line2D.Double(140, 30, 230, 80));
        g.setColor(new Color(0, 120, 0));
        stroke(g, 6, BasicStroke.CAP_BUTT, BasicStroke.JOIN_MITER);
        GeneralPath zigzag = new GeneralPath();
        zigzag.moveTo(20, 200);
        zigzag.lineTo(60, 120);
        zigzag.lineTo(100, 200);
        zigzag.lineTo(140, 120);
        g.draw(zigzag);
        g.setColor(new Color(0, 0, 200));
        stroke(g, 4, BasicStroke.CAP_SQUARE, BasicStroke.JOIN_MITER);
        GeneralPath curve = new GeneralPath();
        curve.moveTo(150, 230);
        curve.curveTo(170, 100, 230, 250, 240, 130);
        g.draw(curve);
        g.setColor(new Color(150, 0, 150));
        stroke(g, 5, BasicStroke.CAP_SQUARE, BasicStroke.JOIN_MITER);
        g.draw(new Arc2D.Double(150, 100, 80, 80, 30, 240, Arc2D.OPEN));
        g.setColor(new Color(255, 140, 0));
        g.fill(new Ellipse2D.Double(40, 215, 40, 30));
        g.setColor(Color.BLACK);
        stroke(g, 3, BasicStroke.CAP_SQUARE, BasicStroke.JOIN_MITER);
        g.draw(new Ellipse2D.Double(40, 215, 40, 30));
    }

    // Linear gradients: across a rectangle, diagonal in an ellipse, and cyclic.
    static void gradients(Graphics2D g, int frame) {
        background(g, 256, 256, new Color(40, 40, 40));
        g.setPaint(new GradientPaint(20, 0, Color.RED, 236, 0, Color.BLUE));
        g.fill(new Rectangle2D.Double(20, 20, 216, 60));
        g.setPaint(new GradientPaint(30, 100, Color.YELLOW, 120, 220, new Color(0, 150, 0)));
        g.fill(new Ellipse2D.Double(20, 100, 120, 130));
        g.setPaint(new GradientPaint(150, 0, Color.WHITE, 180, 0, Color.BLACK, true));
        g.fill(new Rectangle2D.Double(150, 100, 90, 130));
    }

    // The same shapes under rotation, scaling and shearing.
    static void transforms(Graphics2D g, int frame) {
        background(g, 256, 256, new Color(250, 250, 235));
        AffineTransform saved = g.getTransform();
        g.translate(70, 70);
        g.rotate(Math.toRadians(30));
        g.setColor(new Color(200, 30, 30));
        g.fill(new Rectangle2D.Double(-40, -25, 80, 50));
        g.setTransform(saved);
        g.translate(180, 70);
        g.scale(1.8, 0.7);
        g.setColor(new Color(30, 30, 200));
        g.fill(new Ellipse2D.Double(-30, -30, 60, 60));
        g.setTransform(saved);
        g.translate(70, 190);
        g.shear(0.6, 0);
        g.setColor(new Color(20, 150, 60));
        g.fill(new Rectangle2D.Double(-40, -30, 60, 60));
        g.setTransform(saved);
        g.translate(185, 185);
        g.rotate(Math.toRadians(-20));
        g.scale(1.2, 1.2);
        g.setColor(new Color(120, 60, 0));
        stroke(g, 4, BasicStroke.CAP_SQUARE, BasicStroke.JOIN_MITER);
        g.draw(new RoundRectangle2D.Double(-35, -30, 70, 60, 20, 20));
        g.setTransform(saved);
    }

    // Six frames of motion: a ball crossing the stage, a turning bar.
    static void motion(Graphics2D g, int frame) {
        background(g, 256, 192, new Color(10, 10, 10));
        g.setColor(new Color(255, 220, 0));
        g.fill(new Ellipse2D.Double(20 + frame * 36, 30 + (frame % 2) * 20, 40, 40));
        AffineTransform saved = g.getTransform();
        g.translate(128, 130);
        g.rotate(Math.toRadians(frame * 30));
        g.setColor(new Color(0, 200, 255));
        g.fill(new Rectangle2D.Double(-50, -8, 100, 16));
        g.setTransform(saved);
    }

    // Text in two fonts, which the writer embeds as glyph outlines
    // (DefineFont) placed by DefineText2 records.
    static void text(Graphics2D g, int frame) {
        background(g, 256, 256, new Color(0, 0, 0));
        g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
        g.setRenderingHint(RenderingHints.KEY_FRACTIONALMETRICS, RenderingHints.VALUE_FRACTIONALMETRICS_ON);
        g.setColor(Color.WHITE);
        g.setFont(new Font("DejaVu Sans", Font.PLAIN, 40));
        g.drawString("Flash", 20, 70);
        g.setColor(new Color(255, 200, 40));
        g.setFont(new Font("DejaVu Serif", Font.BOLD, 30));
        g.drawString("Intro 1999", 20, 140);
        g.setColor(new Color(80, 200, 255));
        g.fill(new Rectangle2D.Double(20, 180, 216, 40));
        g.setColor(Color.BLACK);
        g.setFont(new Font("DejaVu Sans", Font.PLAIN, 28));
        g.drawString("PLAY", 90, 210);
    }

    // Whether the picture of the movie being written has an alpha channel:
    // the writer's JPEG encoder takes opaque pictures only.
    static boolean opaquePicture;

    // A picture smooth enough to come through JPEG compression close to
    // itself; with alpha, a transparent and a translucent part.
    static BufferedImage picture() {
        BufferedImage image = new BufferedImage(64, 48,
                opaquePicture ? BufferedImage.TYPE_INT_RGB : BufferedImage.TYPE_INT_ARGB);
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++) {
                int alpha = opaquePicture ? 255 : x < 8 ? 0 : y >= 40 ? 128 : 255;
                int red = 255 * x / 63, green = 255 * y / 47, blue = 160;
                image.setRGB(x, y, alpha << 24 | red << 16 | green << 8 | blue);
            }
        return image;
    }

    // The picture drawn twice on a striped background: at its own size,
    // and scaled by 2.
    static void images(Graphics2D g, int frame) {
        background(g, 256, 256, new Color(40, 40, 90));
        g.setColor(new Color(230, 230, 230));
        for (int x = 0; x < 256; x += 32)
            g.fill(new Rectangle2D.Double(x, 0, 16, 256));
        g.setRenderingHint(RenderingHints.KEY_INTERPOLATION, RenderingHints.VALUE_INTERPOLATION_BILINEAR);
        BufferedImage image = picture();
        g.drawImage(image, 20, 20, null);
        AffineTransform at = new AffineTransform(2, 0, 0, 2, 100, 120);
        g.drawImage(image, at, null);
    }

    static Object field(Object owner, String name) throws Exception {
        Field f = SWFGraphics2D.class.getDeclaredField(name);
        f.setAccessible(true);
        return f.get(owner);
    }

    static void movie(File out, String name, int width, int height, int frames, boolean lineStyles, Frame drawing)
            throws Exception {
        movie(out, name, width, height, frames, lineStyles, null, drawing);
    }

    // imagesAs: how the writer stores images ("ZLIB" lossless, "JPG"), or
    // null. Text is written as text (fonts of glyph outlines and text
    // records), not as filled shapes.
    static void movie(File out, String name, int width, int height, int frames, boolean lineStyles,
                      String imagesAs, Frame drawing) throws Exception {
        SWFGraphics2D swf = new SWFGraphics2D(new File(out, name + ".swf"), new Dimension(width, height));
        Properties properties = new Properties();
        properties.setProperty(AbstractVectorGraphicsIO.TEXT_AS_SHAPES, "false");
        if (imagesAs != null)
            properties.setProperty(SWFGraphics2D.WRITE_IMAGES_AS, imagesAs);
        swf.setProperties(properties);
        swf.startExport();
        asLineStyles = lineStyles;
        File pictures = new File(out, name);
        pictures.mkdirs();
        for (int frame = 0; frame < frames; frame++) {
            int firstDepth = ((Value) field(swf, "depth")).getInt();
            Graphics2D g = (Graphics2D) swf.create();
            drawing.draw(g, frame);
            g.dispose();
            if (frame + 1 < frames) {
                SWFOutputStream os = (SWFOutputStream) field(swf, "os");
                os.writeTag(new ShowFrame());
                int depth = ((Value) field(swf, "depth")).getInt();
                for (int d = firstDepth; d < depth; d++)
                    os.writeTag(new RemoveObject2(d));
            }

            BufferedImage image = new BufferedImage(PICTURE, PICTURE, BufferedImage.TYPE_INT_RGB);
            Graphics2D png = image.createGraphics();
            png.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
            png.setRenderingHint(RenderingHints.KEY_RENDERING, RenderingHints.VALUE_RENDER_QUALITY);
            png.setRenderingHint(RenderingHints.KEY_STROKE_CONTROL, RenderingHints.VALUE_STROKE_PURE);
            png.scale((double) PICTURE / width, (double) PICTURE / height);
            drawing.draw(png, frame);
            png.dispose();
            ImageIO.write(image, "png", new File(pictures, String.format("frame-%02d.png", frame)));
        }
        swf.endExport();
    }

    public static void main(String[] args) throws Exception {
        File out = new File(args[0]);
        out.mkdirs();
        movie(out, "filled", 320, 240, 1, false, MakeMovies::filled);
        movie(out, "stroked", 256, 256, 1, true, MakeMovies::stroked);
        movie(out, "stroked_as_areas", 256, 256, 1, false, MakeMovies::stroked);
        movie(out, "gradients", 256, 256, 1, false, MakeMovies::gradients);
        movie(out, "transforms", 256, 256, 1, false, MakeMovies::transforms);
        movie(out, "motion", 256, 192, 6, false, MakeMovies::motion);
        movie(out, "text", 256, 256, 1, false, MakeMovies::text);
        movie(out, "images_lossless", 256, 256, 1, false, "ZLIB", MakeMovies::images);
        opaquePicture = true;
        movie(out, "images_jpeg", 256, 256, 1, false, "JPG", MakeMovies::images);
    }
}
