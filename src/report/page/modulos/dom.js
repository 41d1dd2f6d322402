// Dom owns how the page makes its nodes: every value from the data or the address reaches the
// page only through textContent, SVG text nodes and DOM properties, never as markup.
const Dom = (function () {
  function el(nombre, clase, texto) {
    const nodo = document.createElement(nombre);
    if (clase) nodo.className = clase;
    if (texto !== undefined) nodo.textContent = texto;
    return nodo;
  }
  function texto(id, valor) {
    document.getElementById(id).textContent = valor;
  }

  // A value whose words must not break inside (a name, a capacity): each ordinary word (letters,
  // digits, "-", "_", ".", ",", "\\" or "@", not too long) in a span of the class given, which
  // does not wrap ("entera") or wraps only where a word may (a "palabra" breaks at its hyphens);
  // the value may still wrap at its spaces, and any other word (a hostile value) may break
  // anywhere, so that the table still fits its window.
  const ORDINARIA = /^[\p{L}\p{N}._,\\@-]{1,24}$/u;
  function enteras(nodo, t, clase) {
    for (const parte of t.split(/(\s+)/)) {
      if (parte === "") continue;
      if (ORDINARIA.test(parte)) nodo.appendChild(el("span", clase || "entera", parte));
      else nodo.append(parte);
    }
    return nodo;
  }

  // A Windows login ("CONTOSO\\jgarcia") whole on a wide screen; on a narrow one it may break
  // after its domain's "\\", never inside the domain or the user.
  function login(nodo, t) {
    const corte = t.indexOf("\\");
    if (corte <= 0 || corte === t.length - 1 || !ORDINARIA.test(t)) return enteras(nodo, t);
    const junto = el("span", "login");
    junto.append(el("span", "entera", t.slice(0, corte + 1)), el("span", "entera", t.slice(corte + 1)));
    nodo.appendChild(junto);
    return nodo;
  }

  // A machine's name as a button that opens its history (the history listens to the page's
  // clicks on button.equipo).
  function botonEquipo(nombre, i) {
    const boton = enteras(el("button", "equipo"), nombre);
    boton.type = "button";
    boton.dataset.equipo = String(i);
    return boton;
  }

  // A row of cells: texts, or nodes; numericas the indexes of the cells aligned as figures.
  function filaDe(celdas, numericas) {
    const tr = el("tr");
    for (const [n, c] of celdas.entries()) {
      const td = el("td");
      if (numericas && numericas.includes(n)) td.className = "numero";
      if (c instanceof Node) td.appendChild(c);
      else td.textContent = c;
      if (td.textContent === "") td.classList.add("vacio");
      tr.appendChild(td);
    }
    return tr;
  }

  // A control shows a value of the state. A manufacturer as stored ("Hewlett-Packard") is a valid
  // filter that the list of groups does not hold: the list gets it, so that it shows the filter in
  // force.
  function mostrar(control, valor) {
    if (control.tagName === "SELECT" && valor !== "" && ![...control.options].some((o) => o.value === valor)) {
      const opcion = el("option", null, valor);
      opcion.value = valor;
      control.appendChild(opcion);
    }
    if (control.value !== valor) control.value = valor;
  }

  const SVG = "http://www.w3.org/2000/svg";
  function svg(nombreNodo, atributos, contenido) {
    const nodo = document.createElementNS(SVG, nombreNodo);
    for (const clave in atributos) nodo.setAttribute(clave, String(atributos[clave]));
    if (contenido !== undefined) nodo.textContent = contenido;
    return nodo;
  }

  return { el: el, texto: texto, enteras: enteras, login: login, botonEquipo: botonEquipo, filaDe: filaDe, mostrar: mostrar, svg: svg };
})();
